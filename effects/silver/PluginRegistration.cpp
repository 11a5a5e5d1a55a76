/*
 * Hands KestraneSilverFactory to the registration macro under the name silverPlugin.
 */
#include "KestraneSilver.h"

KS_REGISTER_FACTORY(KestraneSilverFactory, silverPlugin)
