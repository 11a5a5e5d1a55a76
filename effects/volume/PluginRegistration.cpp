/*
 * Hands KestraneVolumeFactory to KS_REGISTER_FACTORY under the name volumePlugin.
 */
#include "KestraneVolume.h"

KS_REGISTER_FACTORY(KestraneVolumeFactory, volumePlugin)
