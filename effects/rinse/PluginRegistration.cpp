/*
 * Hands the Rinse effect's factory, KestraneRinseFactory, to KS_REGISTER_FACTORY as rinsePlugin.
 */
#include "KestraneRinse.h"

KS_REGISTER_FACTORY(KestraneRinseFactory, rinsePlugin)
