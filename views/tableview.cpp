#include "views/tableview.h"

// Placeholder until the view is built: shows nothing.
TableView::TableView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
}

TableView::~TableView() = default;

void TableView::setRequireUpdate() {}

void TableView::considerUpdating() {}
