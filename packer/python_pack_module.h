// The wizard's CPackModule through the embedded interpreter: the functions of animation_pack
// bound by installer/pack_python. InitPackPython must have succeeded before the first call.
#pragma once

#include "packer/pack_module.h"

namespace zorvik {

class CPythonPackModule : public CPackModule {
public:
    bool IsValidTargetName(const QString& text) override;
    bool IsFileExists(const QString& path) override;
    bool IsSwfFile(const QString& path) override;
    bool IsPngFile(const QString& path) override;
    std::optional<std::string> ArchiveSwf(const PackArchiveRequest& request) override;
};

}  // namespace zorvik
