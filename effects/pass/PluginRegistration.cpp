/*
 * Hands the Pass effect's factory, KestranePassFactory, to KS_REGISTER_FACTORY as passPlugin.
 */
#include "KestranePass.h"

KS_REGISTER_FACTORY(KestranePassFactory, passPlugin)
