// swf2zorvik's wizard: five pages that collect a Flash movie, its category, the three pictures of
// its button and the pack file to write, check every entry through animation_pack
// (CPackModule) and finally write the pack.
//
//     PackWizardData data;
//     data.titleFont = MakeTitleFont();
//     CPackWizard wizard(data, module);
//     wizard.exec();
//
// The pages come from the templates 2107–2111 of the resource library, the texts from its
// string table, the header and watermark pictures from its bitmaps 2102 and 2103; the library
// must be loaded first.
#pragma once

#include <QMessageBox>
#include <QWizard>
#include <array>

#include "packer/pack_module.h"
#include "packer/pack_wizard_data.h"
#include "resources/resource_ids.h"

namespace zorvik {

// The categories of the category box, in its order; the chosen one is written into the pack
// and names the animation picker's group.
inline constexpr std::array<const char*, 12> kPackCategories = {
    "Emoticons", "Themes", "Banners",   "Notes",   "Chat",  "Comics",
    "Clocks",    "Flags",  "Slideshow", "Effects", "Flash", "Other"};

// A file dialog's filter: what it shows the user and the pattern (either letter case matches).
struct PackFileFilter {
    const char* description;
    const char* pattern;
};
inline constexpr PackFileFilter kFlashFileFilter{"Flash Files: *.swf", "*.SWF"};
inline constexpr PackFileFilter kPngFileFilter{"PNG Image Files: *.png", "*.PNG"};
inline constexpr PackFileFilter kPackFileFilter{"Zorvik Animation Files: *.zorvik", "*.ZORVIK"};

// The filter as a QFileDialog name filter, e.g. "Flash Files: *.swf (*.swf *.SWF)".
QString FileDialogFilter(const PackFileFilter& filter);

// The longest path a file dialog hands back into a field, in characters; a longer choice leaves
// the field as it was.
inline constexpr int kBrowsePathChars = 249;

enum class BrowseKind { Open, Save };

// Lets the user choose a file for `field`, starting at the file it names: an existing file
// (Open), or a file to write (Save: ".zorvik" is added to a name without a suffix, and the
// question whether to replace an existing file is left to the caller). True when `field` now
// holds the choice.
bool BrowseForFile(QString& field, QWidget* owner, const PackFileFilter& filter, BrowseKind kind);

// The titles' font: the system's message font made bold, Verdana where the system has it, 12
// points.
QFont MakeTitleFont();

// A message of the pack creator: text `textId` under caption 2002, owned by `owner`.
QMessageBox::StandardButton ShowPackMessage(QWidget* owner, unsigned textId, QMessageBox::Icon icon,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Writes the pack that `data` describes with archive_swf, handing it the application's
// "flash_player" folder. On failure the user is told why (2014, 2015, 2016 or 2020) and the
// result is false.
bool CreatePack(const PackWizardData& data, CPackModule& module, QWidget* owner);

class CPackWizard : public QWizard {
    Q_OBJECT
public:
    enum PageId { kWelcomePage, kMoviePage, kPicturesPage, kTargetPage, kCompletionPage };

    // Throws CWin32 when a page template cannot be read from the resource library.
    CPackWizard(PackWizardData& data, CPackModule& module, QWidget* parent = nullptr);
};

}  // namespace zorvik
