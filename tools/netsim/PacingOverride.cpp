/*
 * Sets a layer's fixed send rate, treating negative values as 0.
 */
#include "tools/netsim/PacingOverride.h"

#include "transport/ReliabilityLayer.h"

void PacingOverride::FixSendRate(ReliabilityLayer& layer, double bitsPerSecond) {
    layer.fixedSendRate = bitsPerSecond > 0 ? bitsPerSecond : 0;
}
