// Each test process keeps its settings, its key file and its single-instance socket in folders
// of its own: without this, tests running side by side (and the user's own program) read and
// write ~/.config/lirnato and the runtime folder together, and a value one test saved (a column
// width, the window's place) changes what another one sees.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class PrivateConfigHome {
public:
    // Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at fresh folders under /tmp; removed when the
    // process that made them ends (a forked child's exit leaves them to its parent).
    PrivateConfigHome() : owner_(::getpid()) {
        std::string pattern = "/tmp/lirnato-test-home-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        std::error_code ignored;
        std::filesystem::create_directory(path_ / "config", ignored);
        std::filesystem::create_directory(path_ / "run", ignored);
        std::filesystem::permissions(path_ / "run", std::filesystem::perms::owner_all, ignored);
        ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (path_ / "run").c_str(), 1);
        ::unsetenv("LIRNATO_REGISTRY");
    }
    ~PrivateConfigHome() {
        if (!path_.empty() && ::getpid() == owner_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    PrivateConfigHome(const PrivateConfigHome&) = delete;
    PrivateConfigHome& operator=(const PrivateConfigHome&) = delete;

private:
    pid_t owner_;
    std::filesystem::path path_;
};
