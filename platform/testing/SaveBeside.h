#pragma once

// A save that writes its file beside the target before renaming it into place, under a name
// anyone who can list the folder's processes can tell in advance: the target's with ".tmp" and
// the process id. What already stands at that name (another user's link in a shared folder, a
// person's own file) must neither be written through nor taken away. Header only, as
// TempFolder.h.

#include "platform/rtl/Exceptions.h"
#include "platform/testing/FileContents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

namespace uitest {

// Saves through Save to Folder/TargetName twice: once with a link to a file of the person's
// standing at the name written beside it, once with a file of the person's own there; a save
// may refuse (throw), but leaves both as they were and no link in the target's place.
inline void ExpectWhatStandsBesideIsLeftAlone(const std::filesystem::path& Folder,
                                              const std::string& TargetName,
                                              const std::function<void(const std::string& Target)>& Save)
{
    namespace fs = std::filesystem;
    const std::string Target = (Folder / TargetName).string();
    const std::string Beside = Target + ".tmp" + std::to_string(::getpid());
    const std::string Victim = (Folder / "victim.txt").string();
    struct Case {
        const char* What;
        bool Link; // a link to Victim, else a person's own file
    };
    for (const Case C : {Case{"another user's link to a file of the person's", true},
                         Case{"a file of the person's own", false}}) {
        SCOPED_TRACE(C.What);
        WriteWholeFile(Victim, "precious");
        if (C.Link)
            fs::create_symlink(Victim, Beside);
        else
            WriteWholeFile(Beside, "mine");
        try {
            Save(Target);
        } catch (const Exception&) {
            // Refusing to save is fine; writing through or removing what was there is not.
        }
        EXPECT_EQ(ReadWholeFile(Victim), "precious") << "written through the link";
        EXPECT_FALSE(fs::is_symlink(Target)) << "the link itself was renamed over the target";
        if (C.Link)
            EXPECT_TRUE(fs::is_symlink(Beside)) << "the link beside the target is gone";
        else
            EXPECT_EQ(fs::exists(Beside) ? ReadWholeFile(Beside) : "(gone)", "mine");
        std::error_code Ignored;
        fs::remove(Beside, Ignored);
        fs::remove(Target, Ignored);
    }
}

} // namespace uitest
