/*
 * Presents the programmable keys of a CProgKeyList as a Qt list, working from a copy taken at
 * construction and on Reload. Lamp, Label and Tick change the core list first and then refresh
 * only the rows whose keys they report as changed, found by binary search in the copy.
 * KeyFilterProxy reads kRoomRole to hide non-room rows in the hotel view.
 */
#include "operator/gui/KeyListModel.h"

#include <algorithm>

#include "base/StringIds.h"
#include "operator/gui/KeyIcons.h"
#include "platform/qt/QtText.h"

namespace zy {

KeyListModel::KeyListModel(CProgKeyList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  keys_ = list_.Keys();
}

void KeyListModel::Reload() {
  beginResetModel();
  keys_ = list_.Keys();
  endResetModel();
}

void KeyListModel::SetLanguage(Language language) {
  language_ = language;
  if (!keys_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// A binary search, valid only while keys_ stays ascending by keyIndex; an index that is not
// present gives -1.
int KeyListModel::RowOf(uint16_t keyIndex) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), keyIndex,
                             [](const CProgKey& k, uint16_t i) { return k.keyIndex < i; });
  if (it == keys_.end() || it->keyIndex != keyIndex) return -1;
  return static_cast<int>(it - keys_.begin());
}

void KeyListModel::Refresh(uint16_t keyIndex) {
  const int row = RowOf(keyIndex);
  if (row < 0) return;
  // If the core list no longer finds the key, the old copy stays but the row is still redrawn.
  if (auto k = list_.Find(keyIndex)) keys_[static_cast<size_t>(row)] = std::move(*k);
  emit dataChanged(index(row), index(row));
}

void KeyListModel::Lamp(uint16_t keyIndex, uint8_t state) {
  if (list_.SetLamp(keyIndex, state)) Refresh(keyIndex);
}

void KeyListModel::Label(uint16_t keyIndex, std::optional<std::string> label) {
  if (list_.SetLabel(keyIndex, std::move(label))) Refresh(keyIndex);
}

void KeyListModel::Tick() {
  // Each key index Tick returns is refreshed on its own.
  for (uint16_t keyIndex : list_.Tick()) Refresh(keyIndex);
}

void KeyListModel::HotelViewChanged() {
  // The keys are copied anew without a model reset, and dataChanged covers every existing row.
  keys_ = list_.Keys();
  if (!keys_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

int KeyListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

QVariant KeyListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const CProgKey& k = keys_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return FromCp1252(k.Shown());
    case Qt::DecorationRole:
      return ui::KeyIcon(k.Icon());
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
      // The state text depends on the hotel view, which is read from the core list at each
      // request.
      const bool hotel = list_.HotelView();
      const std::string pattern = LoadString(kStrKeyTooltip, language_);
      return FromCp1252(
          FormatString(pattern, {KeyClassName(k.keyClass, k.room, language_),
                                 KeyStateName(k.lampState, k.room, hotel, language_)}));
    }
    case kKeyIndexRole:
      return k.keyIndex;
    case kRoomRole:
      return k.room;
    default:
      return {};
  }
}

void KeyFilterProxy::SetHotelView(bool on) {
  if (hotelView_ == on) return;
  hotelView_ = on;
  invalidateFilter();
}

bool KeyFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!hotelView_) return true;
  // In the hotel view, a key is shown only when its room value converts to true.
  return sourceModel()->index(sourceRow, 0, sourceParent).data(KeyListModel::kRoomRole).toBool();
}

}  // namespace zy
