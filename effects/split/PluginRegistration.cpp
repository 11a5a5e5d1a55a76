/*
 * Hands KestraneSplitFactory to the registration macro under the name splitPlugin.
 */
#include "KestraneSplit.h"

KS_REGISTER_FACTORY(KestraneSplitFactory, splitPlugin)
