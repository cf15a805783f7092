#include "app/document/incoming/plugin.h"

#include <atomic>
#include <cctype>
#include <cstdio>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/shell/file_dialog/native.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/design_files.h"
#include "app/shell/resource/resource.h"
#include "app/shell/window_message/window_message.h"
#include "files/disk/disk.h"
#include "files/io/codec.h"
#include "files/io/deco_file.h"
#include "files/io/json.h"

namespace incoming {

namespace fs = std::filesystem;

namespace {

std::atomic<QuestionFn> g_question{&file_dialog::ask_question};

file_dialog::Question replace_question(const std::string& name) {
  return {"Replace " + name + "?", name + " is already in your library. Replace it with the file you opened?"};
}

}  // namespace

void set_question_box(QuestionFn fn) { g_question.store(fn ? fn : &file_dialog::ask_question); }

Installed install_library_file(const fs::path& source, const fs::path& folder, bool decorative,
                               const ReplaceConsent& replace_ok) {
  const std::string label = decorative ? "decorative stitch" : "stitch font";
  // The library lists only the lower-case extension: "X.TOLVDECO" goes in
  // as "X.tolvdeco".
  const std::string extension = decorative ? "tolvdeco" : "tolvfont";
  std::string name = io::utf8_lossy(source.filename().string());
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == extension) name = name.substr(0, dot + 1) + ext;
  }
  auto failed = [&](const std::string& why) {
    return Installed{"Couldn't install " + label, name + ": " + why};
  };
  if (!disk::valid_file_name(name)) return failed("the file name cannot be used in the library");
  auto bytes = disk::read_file(source, kMaxLibraryFileBytes);
  if (!bytes) return failed(bytes.error().message);
  if (!decorative) {
    auto font = font::read_font_file_text(bytes.value());
    if (!font) {
      // A file that reads as a font but is refused (a newer format, metrics
      // out of range) says why; anything else is no font at all.
      const bool parses = io::read_json_text<font::TolvFont>(bytes.value()).ok();
      return failed(parses ? font.error().message : "not a stitch font file");
    }
  } else {
    // Only a file the library would list goes in.
    auto deco = decorative::read_deco_file_text(bytes.value());
    if (!deco) return failed(deco.error().message);
    if (decorative::deco_file_nodes(*deco).size() < 2) return failed("the decorative stitch has fewer than two nodes");
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failed(ec.message());
  // A library file whose name differs only in letter case ("x.tolvfont" for
  // "X.tolvfont") is the same library entry: it is replaced after the same
  // question, and goes, so one file remains.
  const disk::LibraryTarget target{folder / fs::u8path(name), disk::same_name_files(folder, name)};
  if (!target.replaced.empty()) {
    const file_dialog::Reply reply = replace_ok ? replace_ok(name) : file_dialog::Reply::Declined;
    if (reply == file_dialog::Reply::InWindow) return {{}, {}, false, true};
    if (reply != file_dialog::Reply::Agreed) return {};
  }
  if (auto st = disk::write_library_file(target, bytes.value()); !st) return failed(st.error().message);
  return {"Installed " + label, name + " is now in your library.", true};
}

void collect_platform_files(engine::Ctx& ctx) {
  auto files = ctx.try_res_mut<PlatformFiles>();
  if (!files || files.get().paths.empty()) return;
  std::vector<fs::path> paths = std::move(files->paths);
  files->paths.clear();
  for (auto& p : paths) ctx.write(OpenIncomingFile{std::move(p)});
}

namespace {

// Shows the outcome, and rebuilds the decorative library after a new
// decorative stitch.
void report(engine::Ctx& ctx, const Installed& result, bool decorative) {
  if (decorative && result.installed) {
    if (auto library = ctx.try_res_mut<decorative::DecoLibrary>()) decorative::load_library(library.get_mut());
  }
  if (!result.title.empty()) io::show_message_box(result.title, result.text, io::BoxIcon::Info);
}

// The files whose question was answered in the window since the last frame:
// installed after "Replace" (the file is read and checked again), left
// after "Cancel".
void finish_answered(engine::Ctx& ctx, PendingInstalls& pending) {
  auto& waiting = pending.waiting;
  for (std::size_t i = 0; i < waiting.size();) {
    const auto agreed = window_message::take_answer(waiting[i].key);
    if (!agreed) {
      ++i;
      continue;
    }
    const PendingInstall p = std::move(waiting[i]);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    if (!*agreed) continue;
    const auto agree = [](const std::string&) { return file_dialog::Reply::Agreed; };
    report(ctx, install_library_file(p.source, p.folder, p.decorative, agree), p.decorative);
  }
}

}  // namespace

void install_library_files(engine::Ctx& ctx) {
  auto pending = ctx.try_res_mut<PendingInstalls>();
  if (pending && !pending.get().waiting.empty()) finish_answered(ctx, pending.get_mut());
  auto reader = ctx.read<OpenIncomingFile>();
  while (const OpenIncomingFile* file = reader.next()) {
    const FileClass kind = classify_file(file->path);
    if (kind == FileClass::Other) {
      std::fprintf(stderr, "[incoming] don't know how to open %s\n", io::utf8_lossy(file->path.string()).c_str());
      continue;
    }
    if (kind != FileClass::StitchFont && kind != FileClass::Decorative) continue;
    const bool decorative = kind == FileClass::Decorative;
    const fs::path folder = resource::app_data_dir() / (decorative ? "decoratives" : "fonts");
    const std::string key = "incoming.replace." + std::to_string(pending ? pending.get().asked : 0);
    const auto ask = [&](const std::string& name) { return g_question.load()(key, replace_question(name)); };
    const Installed result = install_library_file(file->path, folder, decorative, ask);
    if (result.asked_in_window && pending) {
      pending.get_mut().waiting.push_back({key, file->path, folder, decorative});
      ++pending.get_mut().asked;
    }
    report(ctx, result, decorative);
  }
}

void IncomingPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(PlatformFiles{}).insert_resource_if_absent(PendingInstalls{});
  app.add_message<OpenIncomingFile>();
  app.add_systems(engine::Schedule::PreUpdate,
                  engine::system("incoming::collect_platform_files", &collect_platform_files));
  app.add_systems(engine::Schedule::Update,
                  engine::system("incoming::install_library_files", &install_library_files).on_main_thread());
}

}  // namespace incoming
