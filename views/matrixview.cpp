#include "views/matrixview.h"

// Placeholder until the view is built: shows nothing.
MatrixView::MatrixView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
}

MatrixView::~MatrixView() = default;

void MatrixView::setRequireUpdate() {}

void MatrixView::considerUpdating() {}
