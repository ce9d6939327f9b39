// The record view's Qt window: properties above, the dump below, two buttons.

#include "app/record_view_dialog.h"

#include <QAbstractListModel>
#include <QClipboard>
#include <QFontDatabase>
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

#include "editor/record_view_model.h"

namespace velmoran {
namespace {

// The dump's rows, formatted when the view paints them.
class DumpModel final : public QAbstractListModel {
  public:
    DumpModel(const RecordViewModel& view, QObject* parent)
        : QAbstractListModel(parent),
          view_(view),
          rows_(static_cast<int>(
              std::min<size_t>(view.RowCount(), std::numeric_limits<int>::max()))) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(view_.RowText(static_cast<size_t>(index.row())));
    }

  private:
    const RecordViewModel& view_;
    int rows_;
};

}  // namespace

RecordViewDialog::RecordViewDialog(const RecordViewModel& view, QWidget* parent)
    : QDialog(parent), view_(view) {
    setObjectName(QStringLiteral("RecordView"));
    setWindowTitle(QString::fromStdString(view.Title()));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFontMetrics metrics(fixed);

    properties_ = new QPlainTextEdit(this);
    properties_->setObjectName(QStringLiteral("properties"));
    properties_->setReadOnly(true);
    properties_->setTabChangesFocus(true);
    properties_->setLineWrapMode(QPlainTextEdit::NoWrap);
    properties_->setPlainText(QString::fromStdString(view.PropertiesText()).trimmed());
    properties_->setFixedHeight(metrics.lineSpacing() *
                                    static_cast<int>(view.Properties().size() + 1) +
                                2 * properties_->frameWidth() + 8);

    // A table of one column: fixed row heights, so that a million rows cost nothing to lay out.
    dump_ = new QTableView(this);
    dump_->setObjectName(QStringLiteral("dump"));
    dump_->setModel(new DumpModel(view, dump_));
    dump_->setFont(fixed);
    dump_->setTabKeyNavigation(false);
    dump_->setShowGrid(false);
    dump_->setWordWrap(false);
    dump_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dump_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dump_->setSelectionMode(QAbstractItemView::SingleSelection);
    dump_->horizontalHeader()->hide();
    dump_->horizontalHeader()->setStretchLastSection(true);
    dump_->verticalHeader()->hide();
    dump_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dump_->verticalHeader()->setMinimumSectionSize(1);
    dump_->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    const int rowWidth = metrics.horizontalAdvance(QString(96, QLatin1Char('0')));
    dump_->setMinimumWidth(rowWidth);

    copy_ =
        new QPushButton(QString::fromUtf8(TextIn(Text::kCopyDumpButton, view.language())), this);
    copy_->setObjectName(QStringLiteral("copy"));
    close_ = new QPushButton(QString::fromUtf8(TextIn(Text::kCloseButton, view.language())), this);
    close_->setObjectName(QStringLiteral("close"));
    copy_->setAutoDefault(false);
    close_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // A dump of many megabytes takes a moment: the wait cursor shows meanwhile. The UTF-8
        // text goes as soon as the clipboard's copy is made.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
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
    layout->addWidget(dump_, 1);
    layout->addLayout(buttons);
    resize(rowWidth + 60, 560);
    setTabOrder(properties_, dump_);
    setTabOrder(dump_, copy_);
    setTabOrder(copy_, close_);
    dump_->setFocus();
}

}  // namespace velmoran
