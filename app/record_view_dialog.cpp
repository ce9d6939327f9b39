// The record view's Qt window: properties above, the dump below, two buttons.

#include "app/record_view_dialog.h"

#include <QAbstractListModel>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/layout_widgets.h"
#include "app/unit1.h"
#include "editor/layout.h"
#include "editor/record_view_model.h"

namespace velmoran {
namespace {

// The dump's rows, formatted when the view paints them.
class DumpModel final : public QAbstractListModel {
  public:
    // The row count is read once and capped at the largest int, since Qt numbers rows with int:
    // 3,000,000,000 rows would show as 2,147,483,647. A view that gained rows later would not be
    // followed.
    DumpModel(const RecordViewModel& view, QObject* parent)
        : QAbstractListModel(parent),
          view_(view),
          rows_(static_cast<int>(
              std::min<size_t>(view.RowCount(), std::numeric_limits<int>::max()))) {}

    // A valid parent means a child of some row, and rows of a flat list have none; Qt expects 0
    // there.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Other roles, such as font, colour or tooltip, get an empty value, which leaves them to
        // the view's defaults and avoids formatting a row for them.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(view_.RowText(static_cast<size_t>(index.row())));
    }

  private:
    // Kept by reference and read at each paint, so it must live as long as the model does.
    const RecordViewModel& view_;
    int rows_;
};

}  // namespace

// The controls come first, then the sizes measured from the dump's font, then the signals, and
// last the layout that places everything. The sizes need dump_ to exist already.
RecordViewDialog::RecordViewDialog(const RecordViewModel& view, QWidget* parent)
    : QDialog(parent), view_(view) {
    setObjectName(QStringLiteral("RecordView"));
    setWindowTitle(QString::fromStdString(view.Title()));
    setFont(QtFont(LayoutFont::kWindow));
    // Laid out by the window, by the record's size: the rows give no rectangles.
    controls_ = NewLayoutWidgets(
        kRecordViewControls, kRecordViewTabOrder, this,
        {.text =
             [&view](const ControlLayout& entry) {
                 // The text box holds the record's properties instead of a caption from the table.
                 // Trimming drops a line break at the end, which would show as an empty last line.
                 if (entry.kind == ControlKind::kText)
                     return QString::fromStdString(view.PropertiesText()).trimmed();
                 const std::string_view caption = TextIn(entry, view.language());
                 return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
             },
         .list = [this, &view](const ControlLayout&, QWidget*) { return NewDump(view); }});
    properties_ = static_cast<QPlainTextEdit*>(Control("properties"));
    dump_ = static_cast<QTableView*>(Control("dump"));
    copy_ = static_cast<QPushButton*>(Control("copy"));
    close_ = static_cast<QPushButton*>(Control("close"));
    // QDialog makes its push buttons auto-default, so Enter could press one while the focus is in
    // the text or the dump. Turning that off prevents it.
    for (QPushButton* button : {copy_, close_})
        button->setAutoDefault(false);
    const QFontMetrics metrics(dump_->font());
    // One line more than there are properties, plus the frame on both sides and 8 pixels. Five
    // properties with a line spacing of 16 and a frame of 1 give 16 * 6 + 2 + 8 = 106 pixels.
    properties_->setFixedHeight(metrics.lineSpacing() *
                                    static_cast<int>(view.Properties().size() + 1) +
                                2 * properties_->frameWidth() + 8);
    dump_->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    // The width of 96 digits in the dump's font sets the least width of the table and, further
    // down, the window's first width. With digits 8 pixels wide that is 768 for the table and 828
    // for the window.
    const int rowWidth = metrics.horizontalAdvance(QString(96, QLatin1Char('0')));
    dump_->setMinimumWidth(rowWidth);

    connect(copy_, &QPushButton::clicked, this, [this] {
        // A dump of many megabytes takes a moment: the wait cursor shows meanwhile. The UTF-8
        // text goes as soon as the clipboard's copy is made.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors are stacked, so each one set must be restored once. The guard does it
        // on every way out, also when making the dump text throws.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        QString text;
        {
            const std::string dump = view_.DumpText();
            text = QString::fromUtf8(dump.data(), static_cast<qsizetype>(dump.size()));
        }
        QGuiApplication::clipboard()->setText(text);
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(copy_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(properties_);
    // The stretch of 1 gives the dump all the extra height when the window grows; the properties
    // keep their fixed height.
    layout->addWidget(dump_, 1);
    layout->addLayout(buttons);
    resize(rowWidth + 60, 560);
    Control(kRecordViewFocus)->setFocus();
}

// Looks the name up in the layout table and returns the widget at the same index, which works
// because controls_ keeps the table's order. It can be used as soon as NewLayoutWidgets has
// returned.
QWidget* RecordViewDialog::Control(std::string_view name) const {
    for (size_t i = 0; i < kRecordViewControls.size(); ++i) {
        if (kRecordViewControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

QTableView* RecordViewDialog::NewDump(const RecordViewModel& view) {
    // A table of one column: fixed row heights, so that a million rows cost nothing to lay out.
    auto* dump = new QTableView(this);
    // setModel does not take ownership, so the model is made a child of the table and goes with
    // it.
    dump->setModel(new DumpModel(view, dump));
    // Otherwise Tab would move from row to row and the focus could not leave the table by
    // keyboard.
    dump->setTabKeyNavigation(false);
    dump->setShowGrid(false);
    dump->setWordWrap(false);
    dump->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dump->setSelectionBehavior(QAbstractItemView::SelectRows);
    dump->setSelectionMode(QAbstractItemView::SingleSelection);
    dump->horizontalHeader()->hide();
    dump->horizontalHeader()->setStretchLastSection(true);
    dump->verticalHeader()->hide();
    dump->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lifts the style's own least row height, so that the height the constructor takes from the
    // font can apply.
    dump->verticalHeader()->setMinimumSectionSize(1);
    return dump;
}

}  // namespace velmoran
