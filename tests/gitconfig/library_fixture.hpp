// A data folder with libgit2 pointed at it, and library settings to generate from; the generated
// configuration in use is dropped again at the end.
#pragma once

#include <gtest/gtest.h>

#include "git/opening/generated_config.hpp"
#include "gitconfig/generated_config_writer.hpp"
#include "gitconfig/git_folders.hpp"
#include "support/temp_dir.hpp"

namespace morvik::gitconfig {

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto folders = configure_libgit2(data.path());
        ASSERT_TRUE(folders.has_value()) << folders.error();
    }
    void TearDown() override { git::replace_generated_config(std::nullopt); }

    std::filesystem::path generated(const std::string& name) const {
        return data.path() / "git-config" / name;
    }

    void apply(const LibrarySettings& library) {
        auto applied = apply_git_settings(data.path(), library);
        ASSERT_TRUE(applied.has_value()) << applied.error();
    }

    test::TempDir data;
};

inline GitSettings values_layer(std::map<std::string, std::string> values) {
    return {std::move(values), {}, {}};
}

}  // namespace morvik::gitconfig
