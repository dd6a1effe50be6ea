// The kinds of switch view; 4 is the web-server wizard's hidden view, which
// is never built or shown.
#pragma once

#include <QString>

enum ViewType {
    MatrixViewType = 1,
    LineViewType = 2,
    TableViewType = 3,
    WizardViewType = 4,
};

// "Matrix View", "Line View", "Table View", any other "Switch View".
QString ViewTypeName(int viewType);
