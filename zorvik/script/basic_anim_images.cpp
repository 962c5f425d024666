// Pictures loaded from files, snapshots of the live frame, and the picture-orientation store.
#include "common/text_convert.h"
#include "common/user_folders.h"
#include "zorvik/engine/draw/image_registry.h"
#include "zorvik/engine/draw/orientation_store.h"
#include "zorvik/engine/engine_error_texts.h"
#include "zorvik/engine/movique.h"
#include "zorvik/script/basic_anim_capsules.h"
#include "zorvik/script/basic_anim_functions.h"
#include "zorvik/script/basic_anim_support.h"
#include "zorvik/script/script_error_texts.h"

namespace zorvik {

namespace basic_anim {

namespace {

CImageRegistry& Registry(CMovique& engine) {
    return engine.Pictures();
}

// All three parameters have the same type, so two swapped arguments would compile without a word.
// Both drawing functions pass them in the order in which the script gives them.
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

// `name` points into the Python string and `item` is a borrowed reference. Both stay valid during
// the call because the argument tuple holds them; nothing here adds a reference to `item`.
PyObject* loadImage(PyObject*, PyObject* args) noexcept {
    const char* name;
    PyObject* item;
    if (!ParseArgs(args, "sO", kLoadImageBadArgs, &name, &item)) {
        return nullptr;
    }
    return WithEngine(kLoadImageCaught, [&](CMovique& engine) {
        // Binding by reference matters: the address taken on the next line is then that of the
        // engine's own format, not of a local copy. A canvas without a format is passed on as a
        // null pointer.
        const std::optional<FrameFormat>& format = engine.Canvas().format;
        Registry(engine).loadImage(name, item, format ? &*format : nullptr);
        return PyReturnNone();
    });
}

PyObject* createSnapAnimItem(PyObject*, PyObject* args) noexcept {
    double x, y, w, h, sx, sy;
    unsigned char zoomed;
    // The inner parentheses mean that the rectangle arrives as one nested tuple, followed by two
    // numbers and a flag, for example ((0, 0, 320, 240), 0.5, 0.5, 1). Four loose numbers in its
    // place would fail to parse.
    if (!ParseArgs(args, "(dddd)ddB", kCreateSnapAnimItemBadArgs, &x, &y, &w, &h, &sx, &sy,
                   &zoomed)) {
        return nullptr;
    }
    return WithEngine(kSnapshotCreateCaught, [&](CMovique& engine) {
        const uint32_t handle = Registry(engine).createSnapAnimItem(
            engine.Canvas(), static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
            static_cast<float>(h), static_cast<float>(sx), static_cast<float>(sy), zoomed);
        // The "k" unit reads an unsigned long from the variable arguments, so the 32-bit handle is
        // widened to that type first. The script gives this number back to draw or release the
        // snapshot.
        return PyApi().Py_BuildValue("k", static_cast<unsigned long>(handle));
    });
}

PyObject* unloadImage(PyObject*, PyObject* args) noexcept {
    const char* name;
    PyObject* item;
    if (!ParseArgs(args, "sO", kUnloadImageBadArgs, &name, &item)) {
        return nullptr;
    }
    return WithEngine(kUnloadImageCaught, [&](CMovique& engine) {
        // The item goes along with the name, as in loadImage, so the registry is told which item
        // gives the picture up and not only which picture it is.
        Registry(engine).unloadImage(name, item);
        return PyReturnNone();
    });
}

PyObject* releaseSnapAnimItem(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    if (!ParseArgs(args, "k", kReleaseSnapAnimItemBadArgs, &handle)) {
        return nullptr;
    }
    return WithEngine(kReleaseSnapshotCaught, [&](CMovique& engine) {
        // Handles are 32 bits wide. Where unsigned long has 64 bits, 4294967297 would narrow to 1
        // and release another snapshot, so a larger value is reported as unknown before the cast.
        // Where unsigned long has 32 bits the test is never true.
        if (handle > UINT32_MAX) {
            return RaiseWindowsError(kReleaseUnknownSnapshot);
        }
        Registry(engine).releaseSnapAnimItem(static_cast<uint32_t>(handle));
        return PyReturnNone();
    });
}

PyObject* getImgSize(PyObject*, PyObject* args) noexcept {
    const char* name;
    if (!ParseArgs(args, "s", kGetImgSizeBadArgs, &name)) {
        return nullptr;
    }
    return WithEngine(kImageSizeCaught, [&](CMovique& engine) {
        const QSize size = Registry(engine).getImgSize(name);
        return PyApi().Py_BuildValue("ii", size.width(), size.height());
    });
}

PyObject* drawImgAnimItem(PyObject*, PyObject* args) noexcept {
    const char* name;
    unsigned char alpha, followZoom, highQuality, sharedClock;
    PyObject *matrixValue, *item;
    if (!ParseArgs(args, "sBBBBOO", kDrawImgAnimItemBadArgs, &name, &alpha, &followZoom,
                   &highQuality, &sharedClock, &matrixValue, &item)) {
        return nullptr;
    }
    // The matrix is checked before the engine is looked up, so a wrong object gives the
    // bad-arguments error even when no engine is running. The pointer is used only within this
    // call, while the argument tuple keeps its object alive.
    QTransform* matrix = MatrixOf(matrixValue);
    if (!matrix) {
        return RaiseWindowsError(kDrawImgAnimItemBadArgs);
    }
    return WithEngine(kDrawImageCaught, [&](CMovique& engine) {
        Registry(engine).drawImgAnimItem(engine.Canvas(), name,
                                         Options(alpha, followZoom, highQuality), sharedClock,
                                         *matrix, item);
        return PyReturnNone();
    });
}

PyObject* drawSnapAnimItem(PyObject*, PyObject* args) noexcept {
    unsigned long handle;
    unsigned char alpha, followZoom, highQuality;
    PyObject* matrixValue;
    if (!ParseArgs(args, "kBBBO", kDrawSnapAnimItemBadArgs, &handle, &alpha, &followZoom,
                   &highQuality, &matrixValue)) {
        return nullptr;
    }
    QTransform* matrix = MatrixOf(matrixValue);
    if (!matrix) {
        return RaiseWindowsError(kDrawSnapAnimItemBadArgs);
    }
    return WithEngine(kDrawBitmapCaught, [&](CMovique& engine) {
        // The same range check as in releaseSnapAnimItem, made before the handle is narrowed, so
        // that a large number cannot draw a snapshot with a smaller handle.
        if (handle > UINT32_MAX) {
            return RaiseWindowsError(kDrawUnknownSnapshot);
        }
        Registry(engine).drawSnapAnimItem(engine.Canvas(), static_cast<uint32_t>(handle),
                                          Options(alpha, followZoom, highQuality), *matrix);
        return PyReturnNone();
    });
}

// Its arguments are ignored.
PyObject* get_pic_orientation_pickle(PyObject*, PyObject*) noexcept {
    // The engine itself is not used, yet going through WithEngine still requires one to be set and
    // keeps exceptions away from the interpreter.
    return WithEngine(kDialogReadFailed.unknown, [](CMovique&) {
        // The `zorvik::` prefix is needed. Inside basic_anim the bare name would find this Python
        // function, which hides the store function of the same name.
        const std::optional<std::string> stored =
            zorvik::get_pic_orientation_pickle(UserDataFolder());
        // With no stored value the script gets None, which it can tell apart from a stored empty
        // string.
        if (!stored) {
            return PyReturnNone();
        }
        PyObject* text = PyApi().Py_BuildValue("s", stored->c_str());
        // Py_BuildValue has left a decoding error pending here. It is cleared and replaced, so
        // that the script sees a WindowsError as it does for the other failures.
        if (!text) {  // a store that is not UTF-8 text
            PyApi().PyErr_Clear();
            return RaiseWindowsError(kDialogReadFailed.caught);
        }
        return text;
    });
}

PyObject* set_pic_orientation_pickle(PyObject*, PyObject* args) noexcept {
    const char* data;
    // The "s" unit refuses a string with an embedded null character, so `data` is the script's
    // whole text and not a shortened one.
    if (!ParseArgs(args, "s", kSetPicOrientationPickleBadArgs, &data)) {
        return nullptr;
    }
    return WithEngine(kDialogReadFailed.unknown, [&](CMovique&) {
        zorvik::set_pic_orientation_pickle(UserDataFolder(), data);
        return PyReturnNone();
    });
}

}  // namespace basic_anim

}  // namespace zorvik
