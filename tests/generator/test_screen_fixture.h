#pragma once
// Small screens for the screen data tests: attribute files written from a readable description,
// and a scratch directory per test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantor::testing {

struct FieldPlan {
    int row = 1, col = 1, len = 5;
    std::string name = "F";
    std::string disp = "N", type = "S";
    int dec = 0;
    std::string picture, initial;
    int colours = 7;
    std::string req = "N", help, dbf, pfunc;
    int kind = 1;
    std::string low, high, listOrFile;
    std::string formula, u1, u2, u3;
};

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// One field section, "<<FIELD>>" line included.
inline std::string fieldSection(const FieldPlan& f) {
    std::vector<std::string> l = {"<<FIELD>>", std::to_string(f.row), std::to_string(f.col),
                                  std::to_string(f.len), f.name, f.disp, f.type, std::to_string(f.dec),
                                  f.picture, f.initial, std::to_string(f.colours), f.req, f.help, f.dbf,
                                  f.pfunc, std::to_string(f.kind)};
    if (f.kind == 2) {
        l.push_back(f.low);
        l.push_back(f.high);
    } else if (f.kind == 3 || f.kind == 4) {
        l.push_back(f.listOrFile);
    }
    for (const auto* s : {&f.formula, &f.u1, &f.u2, &f.u3}) l.push_back(*s);
    return crlf(l);
}

// A whole attribute file; declared < 0 declares as many fields as given.
inline std::string atrText(const std::vector<FieldPlan>& fields, int declared = -1,
                           std::vector<int> values = {1, 2, 3, 4, 5, 6, 7, 8},
                           const std::string& tag = "<<VN01.00>>", bool end = true) {
    std::vector<std::string> head = {tag};
    for (int v : values) head.push_back(std::to_string(v));
    head.push_back(std::to_string(declared < 0 ? int(fields.size()) : declared));
    std::string s = crlf(head);
    for (const auto& f : fields) s += fieldSection(f);
    if (end) s += "<<END>>\r\n";
    return s;
}

// A scratch directory (workDir and screen directory in one) removed after the test.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vantor-screens-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string dir() const { return path.string() + "/"; }
    void write(const std::string& name, const std::string& data) const {
        std::ofstream(path / name, std::ios::binary) << data;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path / name); }
    // The message file as the generator's start-up leaves it.
    void screenList(const std::vector<std::string>& names) const {
        std::string s = std::to_string(names.size()) + "\r\n" + dir() + "\r\n";
        for (const auto& n : names) s += n + "\r\n";
        write("qde$$$$$.tmp", s + "\x1a");
    }
};

}  // namespace vantor::testing
