// The widgets of a window's table of controls.

#include "app/layout_widgets.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include "app/unit1.h"

namespace velmoran {
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString ToText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The plain widget of a row's kind.
QWidget* NewWidget(const ControlLayout& entry, const QString& text, QWidget* parent,
                   const LayoutSources& sources) {
    // Only a list row calls `sources.list`, so a table without lists can leave that function
    // empty. Panels, progress bars and lists ignore `text`.
    switch (entry.kind) {
        case ControlKind::kLabel:
            return new QLabel(text, parent);
        case ControlKind::kList:
            return sources.list(entry, parent);
        case ControlKind::kRadioButton:
            return new QRadioButton(text, parent);
        case ControlKind::kStatusBar: {
            // One panel of its own width, which shows the text.
            auto* bar = new QStatusBar(parent);
            bar->setSizeGripEnabled(false);
            auto* panel = new QLabel(text, bar);
            panel->setObjectName(QStringLiteral("StatusPanel0"));
            panel->setFixedWidth(kStatusPanelWidth);
            bar->addWidget(panel);
            return bar;
        }
        case ControlKind::kPanel: {
            // The plain raised frame of a panel, filled so that it covers what lies below it.
            auto* panel = new QFrame(parent);
            panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
            panel->setLineWidth(1);
            panel->setAutoFillBackground(true);
            return panel;
        }
        case ControlKind::kProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            // A new QProgressBar starts in its reset state, below the minimum; this gives it a
            // real value of 0.
            bar->setValue(0);
            bar->setTextVisible(false);
            return bar;
        }
        case ControlKind::kEdit:
            return new QLineEdit(text, parent);
        case ControlKind::kButton:
            return new QPushButton(text, parent);
        case ControlKind::kText:
            return NewTextBox(text, parent);
    }
    // Reached only by a kind without a case above; the row still gets a widget, so indexes into
    // the table keep matching.
    return new QWidget(parent);
}

}  // namespace

std::vector<QWidget*> NewLayoutWidgets(std::span<const ControlLayout> table,
                                       std::span<const size_t> tabOrder, QWidget* parent,
                                       const LayoutSources& sources) {
    std::vector<QWidget*> widgets;
    widgets.reserve(table.size());
    for (const ControlLayout& entry : table) {
        // The lookup sees only the widgets made so far, so a panel's row must come before the rows
        // inside it: row 3 can name rows 0 to 2. An unknown name gives null, and the widget would
        // then have no parent.
        QWidget* in = entry.parent.empty() ? parent : LayoutWidget(table, widgets, entry.parent);
        QWidget* widget = NewWidget(entry, sources.text(entry), in, sources);
        widget->setObjectName(ToText(entry.name));
        // The rectangle is relative to the widget's parent, so inside a panel it counts from the
        // panel's corner.
        if (entry.rect != LayoutRect{})
            widget->setGeometry(entry.rect.x, entry.rect.y, entry.rect.width, entry.rect.height);
        widget->setFont(QtFont(entry.font));
        widget->setVisible(entry.visible);
        widgets.push_back(widget);
    }
    // Links neighbours pairwise, front to back: {4, 2, 7} gives 4 to 2, then 2 to 7. Fewer than
    // two entries link nothing. The indexes are not checked and must lie within the table.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(widgets[tabOrder[i - 1]], widgets[tabOrder[i]]);
    return widgets;
}

QWidget* LayoutWidget(std::span<const ControlLayout> table, const std::vector<QWidget*>& widgets,
                      std::string_view name) {
    // Both bounds matter, since `widgets` is shorter than `table` while NewLayoutWidgets is still
    // filling it. With duplicate names the first row wins.
    for (size_t i = 0; i < table.size() && i < widgets.size(); ++i) {
        if (table[i].name == name)
            return widgets[i];
    }
    return nullptr;
}

NameListView* NewNameList(std::function<std::string(size_t)> rowText, QWidget* parent,
                          NameListModel*& model) {
    auto* list = new NameListView(parent);
    // The view's setModel and setItemDelegate take no ownership, so the model and the delegate are
    // each constructed with the list. The caller's `model` is a plain pointer for later use, not
    // one to delete.
    model = new NameListModel(std::move(rowText), list);
    list->setModel(model);
    list->setItemDelegate(new CaretMarkDelegate(list));
    return list;
}

}  // namespace velmoran
