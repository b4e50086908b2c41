/*
 * Mirrors the call list (CCallInfo) into a three-column Qt table and puts a sorting, filtering
 * proxy over it. Reload copies a snapshot of the list and builds two things beside it: names_,
 * with one directory name per row, and rowOfKey_, which maps each entry key to its row. OnChange
 * then patches single rows by key or appends new ones. The proxy reads entries straight from the
 * model, through EntryAt, SortNameAt and WhenAt, to filter by call type and to compare rows.
 */
#include "history/gui/CallListModel.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cstring>

#include "accounting/ChargeData.h"
#include "base/StringIds.h"
#include "base/gui/Language.h"
#include "history/CallDisplay.h"
#include "platform/qt/QtText.h"

namespace zy {

CallListModel::CallListModel(const CCallInfo& calls, QObject* parent)
    : QAbstractTableModel(parent), calls_(calls) {
  // Fills rows_ right away, so the table is populated before any change arrives.
  Reload();
}

int CallListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CallListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

std::string_view CallListModel::SortNameAt(int row) const {
  const auto r = static_cast<size_t>(row);
  if (row < 0 || r >= rows_.size()) return {};
  const auto& name = names_[r];
  // The view points into names_ or rows_, so it stays valid only until the next Reload or insert.
  return name ? std::string_view(*name) : std::string_view(rows_[r].number);
}

uint64_t CallListModel::WhenAt(int row) const {
  const CCallEntry* e = EntryAt(row);
  // Packs the year above dateWord, so one integer compare orders by year first; a missing row
  // gives 0 and sorts before every real entry.
  return e ? uint64_t{e->year} << 32 | e->dateWord : 0;
}

const CCallEntry* CallListModel::EntryAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[static_cast<size_t>(row)];
}

QVariant CallListModel::data(const QModelIndex& index, int role) const {
  const CCallEntry* e = EntryAt(index.row());
  if (!e) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      if (index.column() == kColumnName) {
        const auto& name = names_[static_cast<size_t>(index.row())];
        // A row without a directory name shows its number masked to maskLength_ characters.
        return FromCp1252(name ? *name : MaskNumber(e->number, maskLength_));
      }
      if (index.column() == kColumnDate) return QString::fromStdString(CallDateText(*e));
      return QString::number(e->occurrences);
    case Qt::DecorationRole:
      if (index.column() == kColumnName) return TypeIcon(e->type);
      return {};
    case Qt::ToolTipRole:
      if (index.column() != kColumnName) return {};
      // Any type other than missed or received gets the "made" tooltip.
      return e->type == kCallMissed     ? tr("Chiamata persa")
             : e->type == kCallReceived ? tr("Chiamata ricevuta")
                                        : tr("Chiamata effettuata");
    case kKeyRole:
      return QVariant::fromValue<qulonglong>(e->key);
    case kNumberRole:
      return QByteArray(e->number.data(), static_cast<qsizetype>(e->number.size()));
    case kSortNameRole: {
      const auto& name = names_[static_cast<size_t>(index.row())];
      const std::string& text = name ? *name : e->number;
      return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
    case kTypeRole:
      return e->type;
    case kWhenRole:
      return QVariant::fromValue<qulonglong>(uint64_t{e->year} << 32 | e->dateWord);
    default:
      return {};
  }
}

QVariant CallListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const int ids[3] = {kStrFromTo, kStrReceivedMade, kStrOccurrences};
  // An out-of-range section falls back to the occurrences header.
  return ui::UiLanguage::Instance().Text(ids[section < 0 || section > 2 ? 2 : section]);
}

void CallListModel::SetMaskLength(int maskLength) {
  maskLength_ = maskLength;
  // Only the masked "Da/a" column depends on the mask length; an empty table is skipped because
  // index(-1, 0) would be invalid.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

void CallListModel::SetNameLookup(NameByNumberFn lookup) {
  nameLookup_ = std::move(lookup);
  // Names are fetched only when rows are built, so a full reload is needed to apply the new
  // lookup.
  Reload();
}

std::optional<std::string> CallListModel::NameOf(const CCallEntry& entry) const {
  // No lookup, or an empty number, gives no name; the row then shows and sorts by its number.
  if (!nameLookup_ || entry.number.empty()) return std::nullopt;
  return nameLookup_(entry.number);
}

void CallListModel::Reload() {
  beginResetModel();
  rows_ = calls_.Snapshot();
  names_.clear();
  names_.reserve(rows_.size());
  rowOfKey_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    // If two entries share a key, the later row wins in the map.
    rowOfKey_[rows_[i].key] = static_cast<int>(i);
    names_.push_back(NameOf(rows_[i]));
  }
  endResetModel();
}

void CallListModel::OnChange(const CallsChange& change) {
  if (change.kind == CallsChange::kReload) {
    Reload();
    return;
  }
  // Re-reads the entry from the list, because the change itself carries only the key.
  const auto entry = calls_.Find(change.key);
  if (!entry) return;  // gone with a later load or clear; its reload follows
  const auto it = rowOfKey_.find(change.key);
  if (it != rowOfKey_.end()) {
    // An updated row keeps the name looked up when it was made; the name is not looked up again.
    rows_[static_cast<size_t>(it->second)] = *entry;
    emit dataChanged(index(it->second, 0), index(it->second, 2));
    return;
  }
  // New entries always go at the end; the proxy's dynamic sort places them.
  const int row = static_cast<int>(rows_.size());
  beginInsertRows({}, row, row);
  rows_.push_back(*entry);
  names_.push_back(NameOf(*entry));
  rowOfKey_[entry->key] = row;
  endInsertRows();
}

QIcon CallListModel::TypeIcon(uint16_t type) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (type == kCallMissed) {
    // A red cross.
    p.setPen(QPen(QColor(0xB0, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(3, 3, 13, 13);
    p.drawLine(13, 3, 3, 13);
  } else {
    // An arrow: pointing down into a tray for a received call (green), up
    // and away for a made one (blue).
    const bool in = type == kCallReceived;
    p.setPen(Qt::NoPen);
    p.setBrush(in ? QColor(0x10, 0x70, 0x20) : QColor(0x10, 0x40, 0xA0));
    QPainterPath arrow;
    if (in) {
      arrow.moveTo(8, 14);
      arrow.lineTo(2, 7);
      arrow.lineTo(6, 7);
      arrow.lineTo(6, 1);
      arrow.lineTo(10, 1);
      arrow.lineTo(10, 7);
      arrow.lineTo(14, 7);
    } else {
      arrow.moveTo(8, 1);
      arrow.lineTo(14, 8);
      arrow.lineTo(10, 8);
      arrow.lineTo(10, 14);
      arrow.lineTo(6, 14);
      arrow.lineTo(6, 8);
      arrow.lineTo(2, 8);
    }
    arrow.closeSubpath();
    p.drawPath(arrow);
  }
  return QIcon(pixmap);
}

// ---------------------------------------------------------------------------

CallListProxy::CallListProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  // Makes the proxy re-filter and re-sort by itself whenever source rows change or are inserted.
  setDynamicSortFilter(true);
}

void CallListProxy::SetTypeMask(uint16_t mask) {
  // Bits outside kCallTypeBits are dropped. The default mask of 0 shows no rows until a mask is
  // set.
  mask_ = mask & kCallTypeBits;
  invalidateFilter();
}

void CallListProxy::HeaderClicked(int column) {
  if (column != 0 && column != 1) return;
  if (column == sortColumn_) {
    // XOR toggles between 1 (ascending) and 0 (descending).
    direction_[column] ^= 1;
  } else {
    sortColumn_ = column;
  }
  ApplySort();
}

void CallListProxy::ApplySort() {
  sort(sortColumn_, Direction(sortColumn_) == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool CallListProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  (void)sourceParent;
  const CCallEntry* e = static_cast<const CallListModel*>(sourceModel())->EntryAt(sourceRow);
  // A row with no entry gets type 0, which is not showable, so it is filtered out.
  const uint16_t type = e ? e->type : 0;
  const bool showable = type == kCallMissed || type == kCallReceived || type == kCallMade;
  return showable && (type & mask_) != 0;
}

bool CallListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const CallListModel*>(sourceModel());
  if (left.column() == 0) {
    // Byte by byte as unsigned characters.
    const std::string_view a = model->SortNameAt(left.row());
    const std::string_view b = model->SortNameAt(right.row());
    const int n = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    // If the shared prefix is equal, the shorter text sorts first: "12" comes before "123".
    return n != 0 ? n < 0 : a.size() < b.size();
  }
  // Every column other than 0 sorts by the packed year and dateWord.
  return model->WhenAt(left.row()) < model->WhenAt(right.row());
}

}  // namespace zy
