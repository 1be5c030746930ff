// The configuration file: "config.xml" in the user data path, else in the working folder, held as
// the root module's Variant tree; its writers change the settings they changed in the file's text.
#include <set>
#include <string>

#include "base/File.h"
#include "base/FileTools.h"
#include "base/app/SystemRoot.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/data/XmlTextEdit.h"
#include "base/file/SafeFile.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "base/text/Text.h"

namespace base::sys {
namespace {

const char* ConfigName(const char* name) { return name ? name : "config.xml"; }

tString<BaseString> JoinPath(const tString<BaseString>& folder, const char* name) {
  tString<BaseString> path;
  path.print("%s/%s", folder.c_str(), name);
  return path;
}

// The file as it is named on the disk, which the path layer found whatever the case asked for.
void TellRead(const tString<BaseString>& path) {
  std::string found;
  ResolvedPath(UserPath(path.c_str()), found);
  Output("Configuration read from %s\n", found.c_str());
}

// The file's text as it stands, for an edit in place: READ_MISSING when nothing is there,
// READ_FAILED (logged, naming the file and what is wrong; problem: what is wrong) when it cannot
// be read or is malformed.
xml::en_OptionalRead ReadConfigText(const tString<BaseString>& path, std::string& text, std::string& problem) {
  Variant parsed;
  const xml::en_OptionalRead read = xml::read_optional_file(parsed, UserPath(path.c_str()), {}, &problem);
  if (read != xml::READ_OK) return read;
  File f(UserPath(path.c_str()), File::STATUS_READ);
  text.resize(static_cast<size_t>(f.is_open() ? f.get_size() : 0));
  if (text.empty() || !f.read(text.data(), static_cast<int>(text.size()))) {
    problem = "could not be read";
    Output("ERROR: %s: %s\n", path.c_str(), problem.c_str());
    return xml::READ_FAILED;
  }
  return xml::READ_OK;
}

// The user's files this run read or wrote: one of them missing at a save was deleted by another
// program while the settings it held are in use, and the shipped file must not replace them.
std::set<std::string>& UserFilesSeen() {
  static std::set<std::string> seen;
  return seen;
}

}  // namespace

bool LoadConfig(Variant& out, const char* name) {
  name = ConfigName(name);
  const tString<BaseString> user = JoinPath(GetUserDataPath(), name);
  // The user's file, or the one shipped in the data folder: the user's settings either way.
  if (xml::read_file(out, UserPath(user.c_str()))) {
    TellRead(user);
    UserFilesSeen().insert(user.c_str());
    return true;
  }
  const tString<BaseString> app = JoinPath(GetApplicationPath(), name);
  if (app == user) return false;
  if (xml::read_file(out, UserPath(app.c_str()))) {
    TellRead(app);
    return true;
  }
  return false;
}

st_WriteResult SaveConfig(const char* name, const std::vector<std::string>& paths) {
  name = ConfigName(name);
  cl_System* system = cl_System::GetInstance();
  if (!system) return st_WriteResult::Refused(name, "no configuration is held");
  const tString<BaseString> path = JoinPath(GetUserDataPath(), name);
  std::string text, note, problem;
  switch (ReadConfigText(path, text, problem)) {
    case xml::READ_FAILED:
      // The reader's cause (with its line and column), not the summary below.
      Output("ERROR: %s: not written, so that nothing in it is lost; the settings hold until the program ends\n",
             path.c_str());
      return st_WriteResult::Refused(path.c_str(), problem + "; not written, so that nothing in it is lost");
    case xml::READ_OK: break;
    case xml::READ_MISSING: {
      const bool deleted = UserFilesSeen().count(path.c_str()) > 0;
      const tString<BaseString> shipped = JoinPath(GetApplicationPath(), name);
      std::string ignored;  // logged; the settings in use are written instead
      if (!deleted && shipped != path && ReadConfigText(shipped, text, ignored) == xml::READ_OK) break;
      Text whole;
      if (!xml::write_text(system->GetConfigTree(), whole)) {
        Output("ERROR: %s: not written: the configuration cannot be written as XML\n", path.c_str());
        return st_WriteResult::Refused(path.c_str(), "the configuration cannot be written as XML");
      }
      text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + whole.c_str();
      if (const std::string made = DanglingLinkTarget(UserPath(path.c_str())); !made.empty()) {
        note = LinkMadeNote(path.c_str(), made);
        Output("Warning: %s\n", note.c_str());
      } else if (deleted) {
        note = std::string(path.c_str()) + " was deleted by another program: written anew with the settings in use";
        Output("Warning: %s\n", note.c_str());
      }
    }
  }

  std::vector<xml::tAttributeSetting> settings;
  tString<BaseString> valueText;
  for (const std::string& place : paths) {
    const Variant* value = variant_get_attribute_by_path(system->GetConfigTree(), place.c_str(), false);
    if (!value || value->is_void()) continue;
    value->print_to(valueText);
    settings.emplace_back(place, valueText.c_str());
  }
  std::string edited, why;
  if (!xml::set_attributes(text, settings, edited, why)) {
    Output("ERROR: %s: not written: %s\n", path.c_str(), why.c_str());
    return st_WriteResult::Refused(path.c_str(), "not written: " + why);
  }
  SetFileWriteProtection(UserPath(path.c_str()), false);
  if (std::string cause; !SaveFileSafely(UserPath(path.c_str()), edited.data(), edited.size(), &cause))
    return st_WriteResult::Refused(path.c_str(), cause);
  // What a save killed before its rename left beside the file goes with the next one that worked.
  RemoveStaleTempFiles(UserPath(path.c_str()));
  UserFilesSeen().insert(path.c_str());
  return st_WriteResult::Written(path.c_str(), note);
}

void ChangedSettings(const Variant& before, const Variant& after, const std::string& prefix,
                     std::vector<std::string>& paths) {
  if (!after.is_element()) return;
  tString<BaseString> was, is;
  for (int i = 0; i < after.attribute_cnt(); ++i) {
    const char* label = after.get_attribute_label(i);
    const Variant* old = before.is_element() ? before.get_attribute(label) : nullptr;
    after.attribute(i)->print_to(is);
    if (old) old->print_to(was);
    if (!old || was != is) paths.push_back(prefix + label);
  }
  static const Variant s_none;
  for (int i = 0; i < after.size(); ++i) {
    const Variant& child = after[i];
    if (!child.is_element() || !child.get_label()) continue;
    const Variant* old = before.is_element() ? before.get_element(child.get_label()) : nullptr;
    ChangedSettings(old ? *old : s_none, child, prefix + child.get_label() + "/", paths);
  }
}

const Variant& GetConfig() {
  static const Variant s_nil;
  cl_System* system = cl_System::GetInstance();
  return system ? system->GetConfigTree() : s_nil;
}

Variant* GetOptions() {
  cl_System* system = cl_System::GetInstance();
  return system ? system->GetConfigTree().get_element("Options") : nullptr;
}

Variant* GetOptionValue(const char* path) {
  cl_System* system = cl_System::GetInstance();
  if (!path || !system) return nullptr;
  tString<BaseString> full;
  full.print("Options/%s", path);
  return variant_get_attribute_by_path(system->GetConfigTree(), full.c_str(), false);
}

}  // namespace base::sys
