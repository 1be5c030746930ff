// Editing the actor list: the material script import, the removal of a character, the write.
#include "quillane/editor/CharacterList.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileTools.h"
#include "base/data/Binary.h"
#include "base/data/VariantTools.h"
#include "base/data/Xml.h"
#include "base/file/DataPath.h"
#include "base/file/WriteResult.h"
#include "base/system.h"
#include "quillane/actor/ActorRegistry.h"
#include "quillane/editor/CharacterViewer.h"
#include "quillane/editor/EditorStatus.h"
#include "quillane/session/Session.h"

namespace quillane {

namespace {

using tText = base::tString<base::BaseString>;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// The first two tokens of a line.
void FirstTokens(std::string_view line, std::string_view& first, std::string_view& second) {
  std::string_view* out[] = {&first, &second};
  first = second = {};
  size_t i = 0;
  for (std::string_view* token : out) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    *token = line.substr(start, i - start);
  }
}

tText TextureLabel(size_t index) {
  tText label;
  label.print("texture%zu", index);
  return label;
}

// The compiled file at path if it is the program's own: a file of another kind that bears its
// name (a modder's, one a link there leads to) stays, said in the log and, as a clause, to kept.
void DeleteOwn(const cl_ActorDesc& actor, const tText& path, const char* kind, base::OwnHeadCheck ownHead,
               std::string& kept) {
  const base::DataName built =
      base::BuildName(kCharacterListFile, "actor " + base::QuotedPath(actor.GetLabel().c_str()), path.c_str(), kind,
                      ownHead, "not deleted");
  if (built.refused()) return;
  const std::string problem = base::BuiltFileProblem(built);
  if (problem.empty()) {
    base::DeleteFile(built);
    return;
  }
  base::sys::Output("ERROR: actor \"%s\": %s %s: not deleted\n", actor.GetLabel().c_str(),
                    base::QuotedPath(path.c_str()).c_str(), problem.c_str());
  kept += (kept.empty() ? "kept " : "; kept ") + base::QuotedPath(path.c_str()) + ", which " + problem;
}

// A character's compiled files are read in place of its sources while they exist: once its
// element changed or went, they would bring the old figure back, at the next start too. What it
// kept (a file of another kind at their names), as a clause; empty when nothing.
std::string ForgetCompiled(const cl_ActorDesc& actor) {
  std::string kept;
  const tText compiled = actor.GetCompiledFileName();
  DeleteOwn(actor, compiled, "compiled character", cl_ActorDesc::IsOwnCompiledHead, kept);
  for (int level = 0; level < cl_ActorDesc::kLevels; ++level)
    DeleteOwn(actor, cl_ActorDesc::GetLevelFileName(compiled, level), "texture set file", cl_ActorDesc::IsOwnSideFileHead,
              kept);
  return kept;
}

struct st_ScriptMaterial {
  tText name;
  tText texture;
  bool blended = false;
};

}  // namespace

base::DataName CharacterListFile() { return base::OwnName(kCharacterListFile, base::DATA_EDIT); }

base::st_WriteResult WriteCharacterList(const base::Variant& tree) {
  base::SetFileWriteProtection(CharacterListFile(), false);
  // An ISO-8859-1 list stays ISO-8859-1: a modder's editor would read it otherwise.
  return base::xml::write_file_in_its_encoding(tree, CharacterListFile());  // the writer logs a failure
}

base::st_WriteResult WriteCharacterListEntry(const base::Variant& whole, const char* label, const base::Variant* entry,
                                             base::xml::st_ListRest* rest) {
  base::SetFileWriteProtection(CharacterListFile(), false);
  // In its own text: a modder's comments and entries stay as written, an ISO-8859-1 list stays
  // ISO-8859-1 (a modder's editor would read it otherwise).
  return base::xml::write_list_entry(CharacterListFile(), whole, {"label", label ? label : "", entry}, rest);
}

bool ReadCharacterList(base::Variant& tree, std::string* problem) {
  const base::xml::en_OptionalRead read = base::xml::read_optional_file(tree, CharacterListFile(), {}, problem);
  // The reader is quiet about a missing file, which is no change to write into.
  if (read == base::xml::READ_MISSING) {
    constexpr const char* kMissing = "is missing (deleted by another program); nothing is written";
    base::sys::Output("ERROR: %s: %s\n", kCharacterListFile, kMissing);
    if (problem) *problem = kMissing;
  }
  return read == base::xml::READ_OK;
}

base::st_WriteResult RemoveFromCharacterList(cl_ActorRegistry& registry, const char* label,
                                             base::xml::st_ListRest* rest) {
  base::Variant list;
  if (std::string problem; !ReadCharacterList(list, &problem))
    return base::st_WriteResult::Refused(kCharacterListFile, problem);
  base::variant_remove_elements_by_attribute_value(list, "label", label);
  base::st_WriteResult written = WriteCharacterListEntry(list, label, nullptr, rest);
  if (written) registry.LoadActorList(CharacterListFile());
  return written;
}

int CountKeptLeftOut(const cl_ActorRegistry& registry) {
  return static_cast<int>(
      std::ranges::count_if(registry.GetLeftOut(), [](const st_LeftOutEntry& e) { return !e.label.empty(); }));
}

void ImportMaterialScriptText(base::Variant& character, const char* text, int size, const tText& folder) {
  base::Variant* mesh = character.get_element("Mesh");
  std::vector<tText> textures;  // distinct names, in order of first use
  auto emit = [&](const st_ScriptMaterial& m) {
    size_t index = 0;
    while (index < textures.size() && textures[index] != m.texture) ++index;
    if (index == textures.size()) textures.push_back(m.texture);
    if (!mesh) return;
    base::Variant& material = mesh->add_element("Material");
    material.attribute("label")->set_string(m.name.c_str());
    material.attribute("shader")->set_string("lambert");
    if (m.blended) material.attribute("alpha")->set_int(1);
    material.attribute("texture")->set_string(TextureLabel(index).c_str());
  };

  st_ScriptMaterial current;
  bool collecting = false;
  const std::string_view all(text ? text : "", text && size > 0 ? static_cast<size_t>(size) : 0);
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    std::string_view first, second;
    FirstTokens(all.substr(start, end - start), first, second);
    start = end + 1;
    if (first == "material") {
      if (collecting) emit(current);
      current = {tText(std::string(second).c_str()), tText(), false};
      collecting = true;
    } else if (first == "scene_blend") {
      current.blended = true;
    } else if (first == "texture") {
      current.texture = std::string(second).c_str();
    }
  }
  if (collecting) emit(current);
  for (size_t i = 0; i < textures.size(); ++i) {
    base::Variant& texture = character.add_element("Texture");
    texture.attribute("label")->set_string(TextureLabel(i).c_str());
    texture.attribute("file")->set_string((folder + "/" + textures[i].c_str()).c_str());
  }
}

void cl_CharacterViewer::ImportMaterialScript(base::Variant& character, base::tString<base::BaseString> path,
                                              base::tString<base::BaseString> folder) {
  if (base::Variant* mesh = character.get_element("Mesh")) base::variant_remove_elements(*mesh, "Material");
  base::variant_remove_elements(character, "Texture");
  base::Binary script;
  if (!base::LoadFile(base::ReadName("character editor", "material script", path.c_str()), script, base::KIND_TEXT))
    return;
  ImportMaterialScriptText(character, reinterpret_cast<const char*>(script.get_buffer()), script.size(), folder);
}

void cl_CharacterViewer::RemoveCharacter(base::tString<base::BaseString> label) {
  cl_ActorRegistry* registry = GetActorRegistry();
  if (!registry) return;
  base::xml::st_ListRest rest;
  const int listings = registry->GetListings(label.c_str());  // every entry of the label goes
  const base::st_WriteResult removed = RemoveFromCharacterList(*registry, label.c_str(), &rest);
  if (!removed) {
    ShowWriteRefusal(removed, (std::string(label.c_str()) + " could not be deleted").c_str());
    return;
  }
  m_listFile.remember();  // read back already: no change of another program's
  std::string outcome = std::string("Deleted ") + label.c_str() + EntriesNote(listings) + " from " + kCharacterListFile;
  // The list read back: what the file keeps that the rows do not show.
  if (const std::string kept = KeptLinesNote(CountKeptLeftOut(*registry), rest, "character"); !kept.empty())
    outcome += "; " + kept;
  if (!removed.note.empty()) outcome += "; " + removed.note;

  cl_ActorDesc* next = nullptr;
  for (const auto& [name, desc] : registry->GetActors())
    if (name != label) {
      next = desc;
      break;
    }
  // Loaded, or the view would stay empty under the new actor's name.
  MakeCurrent(next ? registry->FindActor(next->GetLabel().c_str()) : nullptr);
  if (const cl_ActorDesc* old = registry->Find(label.c_str())) {
    // A modder's file at the compiled file's name stays: the window says so, not only the log.
    if (const std::string kept = ForgetCompiled(*old); !kept.empty()) outcome += "; " + kept;
    if (GetSession()) {
      // The waiting stage may hold the record: it stays loaded until the game ends.
      base::sys::Output("Warning: actor %s stays loaded while a game runs\n", label.c_str());
      outcome += "; it stays loaded while a game runs";
    } else {
      registry->Erase(label.c_str());
    }
  }
  ShowEditorStatus(outcome, false);
}

std::string cl_CharacterViewer::ShowSavedCharacter(const base::tString<base::BaseString>& label) {
  cl_ActorRegistry* registry = GetActorRegistry();
  if (!registry) return std::string();
  if (!registry->LoadActorList(CharacterListFile())) {  // the reader logged why
    const cl_ActorDesc* old = registry->Find(label.c_str());
    return old ? ForgetCompiled(*old) : std::string();
  }
  // Read back: no change of another program's for the next Update to read again.
  m_listFile.remember();
  return RenewActor(label);
}

std::string cl_CharacterViewer::RenewActor(const base::tString<base::BaseString>& label) {
  cl_ActorRegistry* registry = GetActorRegistry();
  cl_ActorDesc* old = registry ? registry->Find(label.c_str()) : nullptr;
  if (!old) return std::string();
  const std::string kept = ForgetCompiled(*old);
  // A waiting game or a child record (which may share its clips) may hold the record.
  bool parent = false;
  for (const auto& [name, desc] : registry->GetActors())
    parent = parent || desc->parent == label || desc->parentDesc == old;
  if (GetSession() || parent) {
    base::sys::Output("Warning: actor %s keeps its old files until the program starts again\n", label.c_str());
    return kept;
  }
  const bool shown = animCtrl.m_actor == old;
  if (shown) MakeCurrent(nullptr);
  // Shown again at once, loaded from its element as the list now gives it.
  if (registry->MakeAnew(label.c_str()) && shown) MakeCurrent(registry->FindActor(label.c_str()));
  return kept;
}

void cl_CharacterViewer::MakeCurrent(cl_ActorDesc* actor) {
  animCtrl.m_fadeOuts.clear();
  animCtrl.m_clip = nullptr;
  animCtrl.SetActor(actor, {0, 0, 0});
  animCtrl.PlayIdle(false);
}

}  // namespace quillane
