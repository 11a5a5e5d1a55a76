/*
 * Hands KestraneTrimFactory to KS_REGISTER_FACTORY under the name trimPlugin.
 */
#include "KestraneTrim.h"

KS_REGISTER_FACTORY(KestraneTrimFactory, trimPlugin)
