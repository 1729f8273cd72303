#pragma once

#include <QString>

namespace vintorra {

// A name as it may be shown or written to disk: without the invisible format characters (Unicode
// category Cf) that change how the rest reads without showing themselves: the bidirectional
// controls that turn "invoice<RLO>fdp.exe" into what looks like "invoiceexe.pdf", zero-width
// spaces, byte-order marks, soft hyphens, invisible tags. The zero-width joiner and non-joiner
// stay: scripts and emoji sequences need them, and they move nothing.
QString withoutInvisibleFormatting(const QString &text);

} // namespace vintorra
