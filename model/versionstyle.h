// A unit's version string tells its product line by two markers; labels,
// titles and the default names of the port-name file depend on it.
#pragma once

#include <QString>

enum class VersionStyle {
    Dim,     // contains "dim=<"
    InOut,   // contains both "$$in:" and "$$out:"
    Plain,   // any other
};

// Case-sensitive substring tests; "dim=<" wins over the in/out pair.
VersionStyle StyleOfVersion(const QString& versionString);
