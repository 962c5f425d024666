// Pictures loaded from files, snapshots of the live frame, and the picture-orientation store.
#include "common/text_convert.h"
#include "common/user_folders.h"
#include "zorvik/engine/draw/image_registry.h"
#include "zorvik/engine/draw/orientation_store.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"

namespace zorvik {

namespace basic_anim {

namespace {

CImageRegistry& Registry(CMovique& engine) {
    return engine.Pictures();
}

DrawOptions Options(unsigned char alpha, unsigned char followZoom, unsigned char highQuality) {
    DrawOptions options;
    options.alpha = alpha;
    options.followZoom = followZoom;
    options.highQuality = highQuality;
    return options;
}

std::string UserDataFolder() {
    return WideToUtf8(GetUserDataFolder());
}

}  // namespace

PyObject* loadImage(PyObject*, PyObject* args) noexcept {
    const char* name;
    PyObject* item;
    if (!ParseArgs(args, "sO", "loadImage: Bad Arguments.", &name, &item)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while creating new animItem.", [&](CMovique& engine) {
        const std::optional<FrameFormat>& format = engine.Canvas().format;
        Registry(engine).loadImage(name, item, format ? &*format : nullptr);
        return PyReturnNone();
    });
}

PyObject* createSnapAnimItem(PyObject*, PyObject* args) noexcept {
    double x, y, w, h, sx, sy;
    unsigned char zoomed;
    if (!ParseArgs(args, "(dddd)ddB", "createSnapAnimItem: Bad Arguments.", &x, &y, &w, &h, &sx,
                   &sy, &zoomed)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while creating new snapAnimItem.",
                      [&](CMovique& engine) {
                          const uint32_t handle = Registry(engine).createSnapAnimItem(
                              engine.Canvas(), static_cast<float>(x), static_cast<float>(y),
                              static_cast<float>(w), static_cast<float>(h), static_cast<float>(sx),
                              static_cast<float>(sy), zoomed);
                          return PyApi().Py_BuildValue("k", static_cast<unsigned long>(handle));
                      });
}

PyObject* unloadImage(PyObject*, PyObject* args) noexcept {
    const char* name;
    PyObject* item;
    if (!ParseArgs(args, "sO", "unloadImage: Bad Arguments.", &name, &item)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while removing animItem.", [&](CMovique& engine) {
        Registry(engine).unloadImage(name, item);
        return PyReturnNone();
    });
}

PyObject* releaseSnapAnimItem(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", "SnapAnimItem: Bad Arguments.", &handle)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while removing snapAnimItem.", [&](CMovique& engine) {
        if (handle > UINT32_MAX) {
            return RaiseWindowsError(
                "ERROR CMovique::remove_snapAnimItem() remove_snapAnimItem() called with wrong "
                "snap handle.");
        }
        Registry(engine).releaseSnapAnimItem(static_cast<uint32_t>(handle));
        return PyReturnNone();
    });
}

PyObject* getImgSize(PyObject*, PyObject* args) noexcept {
    const char* name;
    if (!ParseArgs(args, "s", "getImgSize: Bad Arguments.", &name)) {
        return nullptr;
    }
    return WithEngine("Caught an exception while quering image size.", [&](CMovique& engine) {
        const QSize size = Registry(engine).getImgSize(name);
        return PyApi().Py_BuildValue("ii", size.width(), size.height());
    });
}

PyObject* drawImgAnimItem(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "drawImgAnimItem: Bad Arguments.";
    const char* name;
    unsigned char alpha, followZoom, highQuality, sharedClock;
    PyObject *matrixValue, *item;
    if (!ParseArgs(args, "sBBBBOO", kBad, &name, &alpha, &followZoom, &highQuality, &sharedClock,
                   &matrixValue, &item)) {
        return nullptr;
    }
    QTransform* matrix = MatrixOf(matrixValue);
    if (!matrix) {
        return RaiseWindowsError(kBad);
    }
    return WithEngine("Caught an exception while drawing new image animItem.",
                      [&](CMovique& engine) {
                          Registry(engine).drawImgAnimItem(engine.Canvas(), name,
                                                           Options(alpha, followZoom, highQuality),
                                                           sharedClock, *matrix, item);
                          return PyReturnNone();
                      });
}

PyObject* drawSnapAnimItem(PyObject*, PyObject* args) noexcept {
    constexpr const char* kBad = "drawSnapAnimItem: Bad Arguments.";
    unsigned long handle;
    unsigned char alpha, followZoom, highQuality;
    PyObject* matrixValue;
    if (!ParseArgs(args, "kBBBO", kBad, &handle, &alpha, &followZoom, &highQuality, &matrixValue)) {
        return nullptr;
    }
    QTransform* matrix = MatrixOf(matrixValue);
    if (!matrix) {
        return RaiseWindowsError(kBad);
    }
    return WithEngine("Caught an exception while drawing bitmap.", [&](CMovique& engine) {
        if (handle > UINT32_MAX) {
            return RaiseWindowsError(
                "ERROR CMovique::draw_snapAnimItem() Draw_snapanimItem() called with wrong snap "
                "handle.");
        }
        Registry(engine).drawSnapAnimItem(engine.Canvas(), static_cast<uint32_t>(handle),
                                          Options(alpha, followZoom, highQuality), *matrix);
        return PyReturnNone();
    });
}

// Its arguments are ignored.
PyObject* get_pic_orientation_pickle(PyObject*, PyObject*) noexcept {
    return WithEngine("Caught unkown exception while reading a text buffer.", [](CMovique&) {
        const std::optional<std::string> stored =
            zorvik::get_pic_orientation_pickle(UserDataFolder());
        if (!stored) {
            return PyReturnNone();
        }
        PyObject* text = PyApi().Py_BuildValue("s", stored->c_str());
        if (!text) {  // a store that is not UTF-8 text
            PyApi().PyErr_Clear();
            return RaiseWindowsError("Caught exception while reading a text buffer.");
        }
        return text;
    });
}

PyObject* set_pic_orientation_pickle(PyObject*, PyObject* args) noexcept {
    const char* data;
    if (!ParseArgs(args, "s", "_basic_anim_set_pic_orientation_pickle(): Bad Arguments.", &data)) {
        return nullptr;
    }
    return WithEngine("Caught unkown exception while reading a text buffer.", [&](CMovique&) {
        zorvik::set_pic_orientation_pickle(UserDataFolder(), data);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
