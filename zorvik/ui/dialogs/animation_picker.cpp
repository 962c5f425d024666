/*
 * Runs a modal picker over the caller's list of scripts and returns the index of the one clicked
 * or confirmed. The category tree drives everything: a change of its current item sets
 * g_selectedCategory, which outlives the dialog, and refills the picture list. List items carry
 * their index into the shared list, and that index becomes the result. Meanwhile a folder watch
 * posts the paths of new folders; the picker then reads the whole list again and, once the new
 * animation is in it, selects its category through the tree, so the same refill shows it.
 */
#include "zorvik/ui/dialogs/animation_picker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QPainter>
#include <QSet>
#include <QTreeWidget>
#include <functional>

#include "common/text_convert.h"
#include "common/user_folders.h"
#include "common/web_pages.h"
#include "resources/resource_dll.h"
#include "resources/resource_ids.h"
#include "zorvik/ui/dialogs/picture_control.h"
#include "zorvik/ui/dialogs/template_dialog.h"
#include "zorvik/ui/display.h"
#include "zorvik/ui/open_address.h"

namespace zorvik {

namespace {

constexpr QSize kIconSize(74, 60);
constexpr QSize kIconSpacing(134, 108);

int g_selectedCategory = 0;

// Reports every folder that appears in the watched folder (UM_SCRIPTS_FOLDER_CHANGED), posted to
// its owner. A folder whose animation is not readable yet (its files are still being copied) is
// watched until it changes.
class CFolderCreationWatch : public QObject {
public:
    using Created = std::function<void(const QString& path)>;

    CFolderCreationWatch(const QString& folder, QObject* owner, Created created)
        : QObject(owner), m_folder(folder), m_created(std::move(created)) {
        // The snapshot comes before the watch starts, so a folder made between the two steps is
        // still unknown and gets reported at the next change.
        m_known = Subfolders();
        m_watcher.addPath(folder);
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &CFolderCreationWatch::OnChanged);
    }
    // The folder has been listed: stop watching it.
    void Settled(const QString& path) {
        if (m_watcher.directories().contains(path)) {
            m_watcher.removePath(path);
        }
    }

private:
    QSet<QString> Subfolders() const {
        const QStringList names = QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(names.begin(), names.end());
    }
    void OnChanged(const QString& changed) {
        // The one signal serves the scripts folder and the new subfolders being watched; the path
        // tells them apart.
        if (changed != m_folder) {
            Post(changed);  // a new folder's content changed
            return;
        }
        const QSet<QString> now = Subfolders();
        for (const QString& name : now) {
            if (!m_known.contains(name)) {
                const QString path = m_folder + "/" + name;
                // A folder often appears before its files do. Watching it as well means that later
                // changes inside it post the path again, giving the owner another try until it
                // calls Settled.
                m_watcher.addPath(path);
                Post(path);
            }
        }
        // Replacing the set, not adding to it, forgets removed folders: one that is deleted and
        // later comes back under the same name is reported again.
        m_known = now;
    }
    void Post(const QString& path) {
        // The queued call runs from the event loop, after the watcher's signal has returned, so
        // the callback may change the watched paths through Settled. With this object as its
        // context, a call still pending when the picker closes is dropped.
        QMetaObject::invokeMethod(
            this, [this, path] { m_created(path); }, Qt::QueuedConnection);
    }

    QString m_folder;
    Created m_created;
    QSet<QString> m_known;
    QFileSystemWatcher m_watcher;
};

class CAnimationPicker : public CTemplateDialog {
public:
    CAnimationPicker(QWidget* owner, std::vector<ScriptEntry>& list)
        : CTemplateDialog(kAnimationPickerTemplate, owner), m_list(list) {
        m_tree = FindControl<QTreeWidget>(*this, kIdPickerTree);
        m_view = FindControl<QListWidget>(*this, kIdPickerList);
        m_backgroundControl = FindControl(*this, kIdPickerBackground);
        if (auto* more = FindControl<QAbstractButton>(*this, kIdPickerMoreButton)) {
            more->setToolTip(LoadString(kMoreAnimationsTooltip).left(249));
            connect(more, &QAbstractButton::clicked, this,
                    [this] { OpenAddress(this, MoreAnimationsPageUrl()); });
        }
        if (m_backgroundControl) {
            m_backgroundControl->installEventFilter(this);
        }
        if (m_view) {
            m_view->setViewMode(QListView::IconMode);
            m_view->setMovement(QListView::Static);
            m_view->setResizeMode(QListView::Adjust);
            m_view->setIconSize(kIconSize);
            m_view->setGridSize(kIconSpacing);
            m_view->setFrameShape(QFrame::NoFrame);
            // Viewport and style sheet are both made see-through so that the picture painted on
            // the background control can show behind the icons.
            m_view->viewport()->setAutoFillBackground(false);
            m_view->setStyleSheet("QListWidget { background: transparent; }");
            connect(m_view, &QListWidget::itemClicked, this,
                    [this](QListWidgetItem* item) { Finish(item); });
        }
        if (m_tree) {
            // Items are added in category order, so an item's position in the tree equals its
            // category number; the topLevelItem calls depend on that.
            for (int i = 0; i < kCategoryCount; ++i) {
                auto* item = new QTreeWidgetItem(m_tree, QStringList(CategoryAt(i).name));
                item->setData(0, Qt::UserRole, i);
            }
            connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
                if (item) {
                    g_selectedCategory = item->data(0, Qt::UserRole).toInt();
                    FillList();
                }
            });
            // Done after the connection above, because this selection is what fills the list for
            // the first time.
            m_tree->setCurrentItem(m_tree->topLevelItem(g_selectedCategory));
        }
        m_watch = new CFolderCreationWatch(QString::fromStdU16String(GetUserScriptsFolder()), this,
                                           [this](const QString& path) { OnFolderCreated(path); });
    }

    int Result() const { return m_result; }

protected:
    void OnCommand(int id) override {
        if (id == 1) {
            const auto selected = m_view ? m_view->selectedItems() : QList<QListWidgetItem*>();
            // OK without a selection leaves the dialog open; any other command ends it with -1.
            if (!selected.isEmpty()) {
                Finish(selected.first());
            }
            return;
        }
        m_result = -1;
        done(id);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == m_backgroundControl && e->type() == QEvent::Paint) {
            QPainter painter(m_backgroundControl);
            if (!m_background.isNull()) {
                // A brush made from an image repeats it, so a picture smaller than the control is
                // tiled, not stretched.
                painter.fillRect(m_backgroundControl->rect(), QBrush(m_background));
            }
            // The control's own painting is suppressed even while there is no background picture.
            return true;
        }
        return CTemplateDialog::eventFilter(watched, e);
    }

private:
    void Finish(QListWidgetItem* item) {
        m_result = item->data(Qt::UserRole).toInt();
        done(1);
    }

    QIcon MakeIcon(const ScriptEntry& entry) const {
        QImage canvas(kIconSize, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage idle(QString::fromStdString(entry.PicturePath(entry.buttonIdle)));
        if (!idle.isNull()) {
            painter.drawImage(canvas.rect(), idle);
        }
        if (m_new.contains(QString::fromStdString(entry.folder)) && !m_newMark.isNull()) {
            painter.drawImage(canvas.rect(), m_newMark);
        }
        // Painting must have ended before the canvas is converted to pixmaps.
        painter.end();
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(canvas), QIcon::Normal);
        // Giving the same pixmap for the selected state keeps Qt from producing a tinted version
        // of it.
        icon.addPixmap(QPixmap::fromImage(canvas), QIcon::Selected);
        return icon;
    }

    void FillList() {
        if (!m_view) {
            return;
        }
        m_view->clear();
        for (size_t i = 0; i < m_list.size(); ++i) {
            if (g_selectedCategory != kCategoryShowAll &&
                CategoryNumber(m_list[i].category) != g_selectedCategory) {
                continue;
            }
            auto* item = new QListWidgetItem(MakeIcon(m_list[i]), QString(), m_view);
            // Stores the index in the whole list, not the row: if the category shows entries 2 and
            // 5, the second row carries 5, which is what the caller needs.
            item->setData(Qt::UserRole, static_cast<int>(i));
        }
        const QImage background = LoadApplicationPicture(CategoryAt(g_selectedCategory).background);
        // When the category's picture cannot be loaded, the previous background stays.
        if (!background.isNull()) {
            m_background = background;
        }
        if (m_backgroundControl) {
            m_backgroundControl->update();
        }
    }

    void OnFolderCreated(const QString& path) {
        // The length is counted in UTF-8 bytes, not characters: 130 letters of two bytes each make
        // 260 and the folder is ignored.
        if (path.endsWith(".tmp") || path.toUtf8().size() > 259) {
            return;
        }
        m_list = ReadScriptsTree();
        const std::string folder = path.toStdString();
        for (const ScriptEntry& entry : m_list) {
            if (entry.folder != folder) {
                continue;
            }
            // Reached only when the new list holds the folder. If no entry matches, the loop runs
            // out and the folder stays watched, so its next change leads back here.
            m_watch->Settled(path);
            m_new.insert(path);
            g_selectedCategory = CategoryNumber(entry.category);
            if (m_tree) {
                // Clearing the current item first forces a change signal even when the category is
                // already selected; without it the new animation would not appear. The handler
                // ignores the null item.
                m_tree->setCurrentItem(nullptr);
                m_tree->setCurrentItem(m_tree->topLevelItem(g_selectedCategory));
            }
            RaiseWindow(*this);
            activateWindow();
            return;
        }
    }

    std::vector<ScriptEntry>& m_list;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_view = nullptr;
    QWidget* m_backgroundControl = nullptr;
    QImage m_background;
    const QImage m_newMark = LoadApplicationPicture("art/new.png");
    QSet<QString> m_new;
    CFolderCreationWatch* m_watch = nullptr;
    int m_result = -1;
};

}  // namespace

int PickAnimation(QWidget* owner, std::vector<ScriptEntry>& list) {
    CAnimationPicker picker(owner, list);
    picker.exec();
    // The index comes from the picker, not from exec, whose value is just the id the dialog ended
    // with.
    return picker.Result();
}

int PickerCategory() {
    return g_selectedCategory;
}
void SetPickerCategory(int category) {
    // A number outside the range falls back to 0, so the tree and background lookups at the next
    // opening get a valid category.
    g_selectedCategory = (category >= 0 && category < kCategoryCount) ? category : 0;
}

}  // namespace zorvik
