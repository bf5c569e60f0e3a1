#include "app/CommandLine.h"

namespace zeplo {

void ApplyCommandLine(const std::u16string& commandLine, std::u16string& browseFolder) {
    if (commandLine.empty()) {
        return;
    }
    browseFolder = commandLine;
    if (browseFolder.back() == u' ') {
        browseFolder.pop_back();
    }
    if (!browseFolder.empty() && browseFolder.back() == u'Z') {
        browseFolder.pop_back();
    }
}

void SplitStartFolder(std::u16string& browseFolder, std::u16string& listFolder,
                      std::u16string& savedBrowseFolder) {
    listFolder = browseFolder;
    const size_t slash = browseFolder.rfind(u'/');
    if (slash == 0) {
        browseFolder = u"/";
    } else if (slash != std::u16string::npos) {
        browseFolder.resize(slash);
    }
    savedBrowseFolder = browseFolder;
}

} // namespace zeplo
