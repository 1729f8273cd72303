/*
 * Draws production randomness from Qt's global generator, shared by the whole process.
 */
#include "core/utils/random_source.h"

#include <QRandomGenerator>

namespace vintorra {

double SystemRandom::nextDouble() { return QRandomGenerator::global()->generateDouble(); }

} // namespace vintorra
