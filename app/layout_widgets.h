#pragma once

// The Qt translation of a window's table of controls (editor/layout.h), shared by every
// window: each row becomes one widget of its kind, in the table's order (a later one lies
// above an earlier one), inside its panel where it lies in one, named by the row, placed at
// its rectangle where it has one (a window that lays its controls out itself gives none), in
// its font and shown or hidden as the row says; the tab order is the table's. What a control
// does is the window's: it wires the widgets once they are made.

#include <QString>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/layout.h"

class QWidget;

namespace velmoran {

class NameListModel;
class NameListView;

// What only the window knows of its rows: the text of a row in the window's language, and
// the list of a row of the kind kList (its rows are the window's).
struct LayoutSources {
    std::function<QString(const ControlLayout&)> text;
    std::function<QWidget*(const ControlLayout&, QWidget* parent)> list;
};

// The widgets of `table` as children of `parent` (or of their panels), in the table's order;
// `tabOrder` holds indexes into `table`.
std::vector<QWidget*> NewLayoutWidgets(std::span<const ControlLayout> table,
                                       std::span<const size_t> tabOrder, QWidget* parent,
                                       const LayoutSources& sources);

// The widget of the row called `name` of `table`, of `widgets` made from it; null when there
// is none.
QWidget* LayoutWidget(std::span<const ControlLayout> table, const std::vector<QWidget*>& widgets,
                      std::string_view name);

// A virtual list of the editor's kind: rows of `rowText` (given to `model`, whose Reset sets
// their count), the focus row marked also without the focus.
NameListView* NewNameList(std::function<std::string(size_t)> rowText, QWidget* parent,
                          NameListModel*& model);

}  // namespace velmoran
