// Profiles: create, update, identity, delete.
#include "library/library_profiles.hpp"

#include <algorithm>

#include "core/uuid.hpp"
#include "library/clean_text.hpp"

namespace morvik::library {

// Edits profile records inside the library, and removes what belongs to a profile along with it.
// Names pass through clean_name before a record is built or looked up, so a blank name is reported
// even when the id is unknown too. Projects and repository entries refer to a profile by its id,
// which is set once at creation and not changed by the later edits.
Status create_profile(Library& library, const std::string& name, const std::string& color) {
    auto cleaned = clean_name(name);
    if (!cleaned) return fail(cleaned.error());
    Profile profile;
    profile.id = new_uuid_v4();
    profile.name = std::move(*cleaned);
    profile.color = color;
    library.profiles.push_back(std::move(profile));
    return {};
}

Status update_profile(Library& library, const std::string& profile_id, const std::string& name,
                      const std::string& color, const std::optional<std::string>& ssh_key_path,
                      bool use_agent) {
    auto cleaned = clean_name(name);
    if (!cleaned) return fail(cleaned.error());
    Profile* profile = find_profile(library, profile_id);
    if (!profile) return fail("no such profile");
    profile->name = std::move(*cleaned);
    profile->color = color;
    // Both authentication fields are replaced on each update, so an absent key path clears the
    // stored one. The agent flag is a plain bool here, unlike the optional one of projects and
    // repository entries.
    profile->ssh_key_path = clean_key_path(ssh_key_path);
    profile->use_agent = use_agent;
    return {};
}

Status set_profile_identity(Library& library, const std::string& profile_id,
                            const std::optional<std::string>& author_name,
                            const std::optional<std::string>& author_email) {
    Profile* profile = find_profile(library, profile_id);
    if (!profile) return fail("no such profile");
    profile->author_name = clean_identity(author_name);
    profile->author_email = clean_identity(author_email);
    return {};
}

Status delete_profile(Library& library, const std::string& profile_id) {
    if (!find_profile(library, profile_id)) return fail("no such profile");
    // Entries are matched by their own profile_id, so those without a project go too, and no
    // project or entry is left pointing at the removed profile.
    std::erase_if(library.profiles, [&](const Profile& p) { return p.id == profile_id; });
    std::erase_if(library.projects, [&](const Project& p) { return p.profile_id == profile_id; });
    std::erase_if(library.repos, [&](const RepoEntry& r) { return r.profile_id == profile_id; });
    return {};
}

}  // namespace morvik::library
