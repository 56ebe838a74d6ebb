#pragma once
#include <QString>

// Whether a file is a usable database of this program, checked before it is
// opened for work (at start-up) or put in place (restore).
namespace DbCheck {

enum class Depth {
  Quick,  // pages and tables, fast enough for every start
  Full,   // every index against its table as well
};

// Why the file is not a usable database of this program, in words for the
// clerk; empty when it is. The file is only read.
QString problem(const QString& path, Depth depth = Depth::Quick);

}  // namespace DbCheck
