/*
 * Shifts each frame it is given down by the offset and keeps the unshifted one, so a changed
 * offset starts afresh and does not add up.
 */
#include "Module/Index/view/OffsetableRefreshControl.h"

#include "Core/UtilsStore.h"

OffsetableRefreshControl::OffsetableRefreshControl(QWidget* parent)
    : platform::RefreshControl(parent), offset_(UtilsStore::statusBarHeight()) {}

void OffsetableRefreshControl::setOffset(qreal offset) {
  offset_ = offset;
  platform::RefreshControl::setFrame(given_.translated(0, offset_));
}

void OffsetableRefreshControl::setFrame(const QRectF& frame) {
  given_ = frame;
  platform::RefreshControl::setFrame(frame.translated(0, offset_));
}
