/*
 * Holds the pictures that script items draw: loaded images shared by name, and snapshots cut from
 * the frame and known by a number. Each item that loads an image becomes its client, and the image
 * is dropped when an unload leaves it without clients. Both draw methods look up the picture, get
 * the number of this draw within the step and hand DrawBitmap a slot in m_layers for the
 * transformed picture. Slots are forgotten when the item unloads its image or the snapshot is
 * released.
 */
#include "zorvik/engine/draw/image_registry.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

#include "common/exceptions.h"
#include "zorvik/engine/draw/frame_convert.h"
#include "zorvik/engine/draw/image_scale.h"
#include "zorvik/engine/engine_error_texts.h"

namespace zorvik {

namespace {
constexpr float kLargestSide = 32767.0f;  // QImage's limit for a side
}  // namespace

void CImageRegistry::loadImage(const std::string& name, const void* item,
                               const FrameFormat* format) {
    try {
        auto found = m_images.find(name);
        if (found == m_images.end()) {
            // The limits matter only at the first load of a name; later calls just add their item
            // as a client. Without a format they are 320 by 240, and a 640 by 480 frame raises
            // them to 640 by 480.
            const int frameWidth = format ? static_cast<int>(format->width) : 0;
            const int frameHeight = format ? static_cast<int>(format->height) : 0;
            auto container = std::make_unique<CBitMapContainer>();
            container->LoadBitMap(name, std::max(320, frameWidth), std::max(240, frameHeight),
                                  m_tick());
            // Stored only after LoadBitMap has succeeded, so a failed load leaves no entry and the
            // next call tries again.
            found = m_images.emplace(name, std::move(container)).first;
        }
        found->second->SetClient(item, m_tick());
    } catch (const CGLE&) {
        throw;
    } catch (...) {
        throw CAppException(kLoadImageCaught);
    }
}

void CImageRegistry::unloadImage(const std::string& name, const void* item) {
    const auto found = m_images.find(name);
    if (found == m_images.end()) {
        throw CAppException(kUnloadUnknownImage);
    }
    try {
        found->second->ReleaseClient(item);
        // The key is built from the container's address, so it must be forgotten before the erase
        // below frees the container: a later one could get the same address.
        m_layers.Forget(CItemLayers::PictureItem(item, found->second.get()));
        if (!found->second->HasClients()) {
            m_images.erase(found);
        }
    } catch (const CGLE&) {
        throw;
    } catch (...) {
        throw CAppException(kUnloadImageCaught);
    }
}

QSize CImageRegistry::getImgSize(const std::string& name) const {
    const auto found = m_images.find(name);
    if (found == m_images.end()) {
        throw CAppException(kImageSizeUnknownImage);
    }
    try {
        return found->second->Size();
    } catch (...) {
        throw CAppException(kImageSizeCaught);
    }
}

uint32_t CImageRegistry::createSnapAnimItem(FrameCanvas& canvas, float x, float y, float w, float h,
                                            float sx, float sy, uint8_t zoomed) {
    try {
        const QImage& source = zoomed != 0 ? ZoomedFrame(canvas) : FramePicture(canvas);
        const ScaleXY f = canvas.frameFromScript;
        const float dw = w * sx * f.x, dh = h * f.y * sy;
        // Sides that are no number, below one pixel or beyond what a picture can have.
        if (!(dw + 0.99f >= 1.0f && dh + 0.99f >= 1.0f && dw <= kLargestSide &&
              dh <= kLargestSide)) {
            throw CGLE(kSnapshotPictureFailed, EINVAL);
        }
        // Rounds a fraction of 0.01 or more up to a whole pixel: w = 33, sx = 0.25 and a factor of
        // 2 give 16.5, so the picture is 17 pixels wide.
        const int width = static_cast<int>(dw + 0.99f), height = static_cast<int>(dh + 0.99f);
        QImage snapshot =
            m_snapshotPictures.Take(width, height, QImage::Format_ARGB32_Premultiplied);
        if (snapshot.isNull()) {
            throw CGLE(kSnapshotPictureFailed, ENOMEM);
        }
        // The memory may come from an earlier snapshot, and the drawing need not reach every
        // pixel, so the picture starts out transparent.
        snapshot.fill(0u);
        // An infinite or NaN w or h has already failed the size test above, so only the position
        // is left to check.
        if (source.isNull() || !std::isfinite(x * f.x) || !std::isfinite(y * f.y)) {
            throw CAppException(kSnapshotDrawFailed);
        }
        ScaleImage(snapshot, QRectF(0, 0, dw, dh), source,
                   QRectF(x * f.x, y * f.y, w * f.x, h * f.y), m_snapshotScratch);
        const uint32_t handle = m_nextSnapshot++;
        m_snapshots.emplace(handle, std::move(snapshot));
        return handle;
    } catch (const CAppException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw CGLE(kSnapshotPictureFailed, ENOMEM);
    } catch (...) {
        throw CAppException(kSnapshotCreateCaught);
    }
}

void CImageRegistry::releaseSnapAnimItem(uint32_t handle) {
    m_layers.Forget(CItemLayers::Snapshot(handle));
    const auto found = m_snapshots.find(handle);
    if (found != m_snapshots.end()) {
        // The pixels go back to the pool first. The erase below then removes the entry, and its
        // count of 0 reveals an unknown handle.
        m_snapshotPictures.Give(std::move(found->second));
    }
    if (m_snapshots.erase(handle) == 0) {
        throw CAppException(kReleaseUnknownSnapshot);
    }
}

void CImageRegistry::drawImgAnimItem(FrameCanvas& canvas, const std::string& name,
                                     const DrawOptions& options, uint8_t sharedClock,
                                     QTransform& matrix, const void* item) {
    const auto found = m_images.find(name);
    if (found == m_images.end()) {
        throw CAppException(kDrawUnknownImage);
    }
    const QImage* picture = nullptr;
    try {
        picture = &found->second->GetBitmap(item, sharedClock != 0, m_tick());
    } catch (...) {
        throw CAppException(kDrawImageCaught);
    }
    // Next counts by this key without an occurrence. Its answer goes into the slot's key, so an
    // item that draws the same image twice in a step uses slots 0 and 1.
    const CItemLayers::Item drawn = CItemLayers::PictureItem(item, found->second.get());
    DrawBitmap(canvas, *picture, QRectF(0, 0, picture->width(), picture->height()), options, matrix,
               false,
               {&m_layers, CItemLayers::PictureItem(item, found->second.get(),
                                                    m_occurrences.Next(canvas.step, drawn))});
}

void CImageRegistry::drawSnapAnimItem(FrameCanvas& canvas, uint32_t handle,
                                      const DrawOptions& options, QTransform& matrix) {
    const auto found = m_snapshots.find(handle);
    if (found == m_snapshots.end()) {
        throw CAppException(kDrawUnknownSnapshot);
    }
    const QImage& snapshot = found->second;
    // A snapshot is measured in frame pixels, hence the `true`: on a 640 pixel wide frame 50
    // script units became 100 pixels, and the factor 0.5 turns them back into 50.
    DrawBitmap(
        canvas, snapshot, QRectF(0, 0, snapshot.width(), snapshot.height()), options, matrix, true,
        {&m_layers, CItemLayers::Snapshot(
                        handle, m_occurrences.Next(canvas.step, CItemLayers::Snapshot(handle)))});
}

void CImageRegistry::Clear() {
    // Layers are keyed by container addresses, so they go together with the containers. The
    // snapshot counter is not reset, which keeps handles from before this call from naming the
    // next snapshots.
    m_layers.Clear();
    m_images.clear();
    m_snapshots.clear();
}

// The registry still owns the container: the pointer ends with the unload that drops the image, or
// with Clear.
const CBitMapContainer* CImageRegistry::FindImage(const std::string& name) const {
    const auto found = m_images.find(name);
    return found == m_images.end() ? nullptr : found->second.get();
}

const QImage* CImageRegistry::FindSnapshot(uint32_t handle) const {
    const auto found = m_snapshots.find(handle);
    return found == m_snapshots.end() ? nullptr : &found->second;
}

}  // namespace zorvik
