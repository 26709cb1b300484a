// Writes the theme constants header from the theme manifest.
//
//   brindle_theme_constants_gen <theme_manifest.txt> <theme_constants.h>
//
// The build runs it whenever the manifest changes (see brindle/CMakeLists.txt);
// the header lives in the build tree. Each image row becomes
//   inline constexpr ThemeImage kName{id, frames, QMargins(left, top, right, bottom)};
// each skin row a constant of the skin's type, and two lists name them all
// for tests: kAllThemeImages and kAll<SkinType>s.
//
// A row that cannot be read, a name or id listed twice, insets wider than a
// frame and a skin naming an unknown image stop the build with the row's line.
// The header is rewritten only when its text changes, so that an edit of a
// manifest comment rebuilds nothing.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The skin types of theme_image.h and their fields, in order. A new skin
// type is declared there and listed here.
const std::map<std::string, std::vector<std::string>>& SkinTypes() {
  static const std::map<std::string, std::vector<std::string>> types = {
      {"ScrollSkin", {"prev_arrow", "next_arrow", "thumb", "track"}},
  };
  return types;
}

struct Image {
  int id = 0;
  std::string name;
  std::string kind;
  int frames = 1;
  int width = 0;
  int height = 0;
  int left = 0, right = 0, top = 0, bottom = 0;
};

struct Skin {
  std::string type;
  std::string name;
  std::vector<std::string> images;
};

struct Manifest {
  std::vector<Image> images;
  std::vector<Skin> skins;
};

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string field;
  while (in >> field) fields.push_back(field);
  return fields;
}

bool ToInt(const std::string& text, int* value) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::stoi(text);
  return true;
}

bool ParseInsets(const std::string& text, Image* image) {
  if (text == "-") return true;
  std::vector<int> values;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) {
    int value = 0;
    if (!ToInt(part, &value)) return false;
    values.push_back(value);
  }
  if (values.size() != 4) return false;
  image->left = values[0];
  image->right = values[1];
  image->top = values[2];
  image->bottom = values[3];
  return true;
}

bool IsConstantName(const std::string& name) {
  static const std::regex pattern("k[A-Z][A-Za-z0-9]*");
  return std::regex_match(name, pattern);
}

// Reads and checks the manifest; on a fault prints "<path>:<line>: <what>"
// and answers false.
bool ReadManifest(const std::string& path, Manifest* manifest) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  std::set<int> ids;
  std::set<std::string> names;
  std::map<std::string, const Image*> by_name;
  std::string line;
  int line_number = 0;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line_number, what.c_str());
    return false;
  };
  std::vector<std::pair<int, Skin>> skins;
  while (std::getline(file, line)) {
    ++line_number;
    const std::vector<std::string> f = Split(line);
    if (f.empty() || f[0][0] == '#') continue;
    if (f[0] == "skin") {
      if (f.size() < 4) return fail("a skin row needs a type, a name and its images");
      Skin skin{f[1], f[2], std::vector<std::string>(f.begin() + 3, f.end())};
      auto type = SkinTypes().find(skin.type);
      if (type == SkinTypes().end()) return fail("unknown skin type " + skin.type);
      if (skin.images.size() != type->second.size()) {
        return fail(skin.type + " takes " + std::to_string(type->second.size()) + " images");
      }
      if (!IsConstantName(skin.name)) return fail("bad name " + skin.name);
      if (!names.insert(skin.name).second) return fail(skin.name + " named twice");
      skins.emplace_back(line_number, skin);
      continue;
    }
    if (f.size() < 10) return fail("expected 10 columns");
    Image image;
    image.name = f[1];
    image.kind = f[2];
    if (!ToInt(f[0], &image.id) || image.id <= 0) return fail("bad id");
    if (!IsConstantName(image.name)) return fail("bad name " + image.name);
    if (!ToInt(f[3], &image.frames) || image.frames < 1) return fail("bad frame count");
    if (!ToInt(f[4], &image.width) || image.width < 1 || !ToInt(f[5], &image.height) ||
        image.height < 1) {
      return fail("bad frame size");
    }
    if (!ParseInsets(f[6], &image)) return fail("bad insets " + f[6]);
    if (image.left + image.right > image.width || image.top + image.bottom > image.height)
      return fail("insets wider than the frame");
    if (!ids.insert(image.id).second) return fail("id " + f[0] + " listed twice");
    if (!names.insert(image.name).second) return fail(image.name + " named twice");
    manifest->images.push_back(image);
  }
  for (const Image& image : manifest->images) by_name[image.name] = &image;
  for (const auto& [skin_line, skin] : skins) {
    line_number = skin_line;
    for (const std::string& image : skin.images) {
      if (!by_name.count(image)) return fail(skin.name + ": no image named " + image);
    }
    manifest->skins.push_back(skin);
  }
  if (manifest->images.empty()) return fail("no image rows");
  return true;
}

std::string Header(const Manifest& manifest) {
  std::ostringstream out;
  out << "// Generated from brindle/gui/themes/theme_manifest.txt by\n"
         "// brindle/gui/themes/generator/theme_constants_gen.cc. Do not edit:\n"
         "// change the manifest.\n"
         "\n"
         "#ifndef BRINDLE_GUI_THEMES_THEME_CONSTANTS_H_\n"
         "#define BRINDLE_GUI_THEMES_THEME_CONSTANTS_H_\n"
         "\n"
         "#include \"brindle/gui/themes/theme_image.h\"\n"
         "\n"
         "// Images: id, frames, insets as QMargins(left, top, right, bottom).\n";
  for (const Image& i : manifest.images) {
    out << "// " << i.kind << ", " << i.frames << (i.frames == 1 ? " frame" : " frames") << " of "
        << i.width << " x " << i.height << ".\n"
        << "inline constexpr ThemeImage " << i.name << "{" << i.id << ", " << i.frames
        << ", QMargins(" << i.left << ", " << i.top << ", " << i.right << ", " << i.bottom
        << ")};\n";
  }
  out << "\n// Skins.\n";
  for (const Skin& skin : manifest.skins) {
    const std::vector<std::string>& fields = SkinTypes().at(skin.type);
    out << "inline constexpr " << skin.type << " " << skin.name << "{";
    for (size_t n = 0; n < fields.size(); ++n)
      out << (n ? ", " : "") << "." << fields[n] << " = " << skin.images[n];
    out << "};\n";
  }
  out << "\n// Every image constant by name.\n"
         "inline constexpr ThemeEntry<ThemeImage> kAllThemeImages[] = {\n";
  for (const Image& i : manifest.images) out << "    {\"" << i.name << "\", &" << i.name << "},\n";
  out << "};\n";
  for (const auto& [type, fields] : SkinTypes()) {
    out << "\n// Every " << type << " by name.\n"
        << "inline constexpr ThemeEntry<" << type << "> kAll" << type << "s[] = {\n";
    bool any = false;
    for (const Skin& skin : manifest.skins) {
      if (skin.type != type) continue;
      out << "    {\"" << skin.name << "\", &" << skin.name << "},\n";
      any = true;
    }
    // An array may not be empty.
    if (!any) out << "    {nullptr, nullptr},\n";
    out << "};\n";
  }
  out << "\n#endif  // BRINDLE_GUI_THEMES_THEME_CONSTANTS_H_\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <theme_manifest.txt> <theme_constants.h>\n", argv[0]);
    return 2;
  }
  Manifest manifest;
  if (!ReadManifest(argv[1], &manifest)) return 1;
  const std::string text = Header(manifest);
  {
    std::ifstream old(argv[2], std::ios::binary);
    std::ostringstream old_text;
    old_text << old.rdbuf();
    if (old && old_text.str() == text) return 0;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
