/*
 * Hands the Punch effect's factory, KestranePunchFactory, to KS_REGISTER_FACTORY as punchPlugin.
 */
#include "KestranePunch.h"

KS_REGISTER_FACTORY(KestranePunchFactory, punchPlugin)
