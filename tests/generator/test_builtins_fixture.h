#pragma once
// A generator run in memory for the tests of macros, conditions and macro directives: a headless
// batch machine, a scratch working directory, and fields made directly in the field table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "generator/core/gen_run.h"
#include "generator/flow/user_macros.h"
#include "platform/machine.h"

namespace vantor::testing {

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vantor-values-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = std::string(tmpl) + "/";
        run.workDir = dir;
        run.templatePath = "C:\\TPL\\MAIN.TPL";
        clearUserMacros(run.userMacros);
    }
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }

    void addScreen(const std::string& name) {
        ScreenTable& t = run.screens.table;
        t.entry[++t.count].name = name;
    }
    // A field of the current screen, made current.
    FieldNode& addField(int row, int col, const std::function<void(FieldNode&)>& set = {}) {
        const std::int16_t i = newFieldNode(run.screens.fields, row, col);
        EXPECT_NE(i, kNoNode);
        FieldNode& f = run.screens.fields.node[i];
        if (set) set(f);
        run.fieldCursor = i;
        return f;
    }
    void writeFile(const std::string& name, const std::string& data) {
        std::ofstream(dir + name, std::ios::binary) << data;
    }
    // The records written so far: in the message file once the run has opened it, else kept.
    std::string records() const {
        std::ifstream f(dir + "qde$$$$$.tmp", std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        return file + run.pendingMessages;
    }
    bool reported(const std::string& text) const { return records().find(text) != std::string::npos; }
    // Runs f, which must end the run; the records it wrote.
    std::string fatalOf(const std::function<void()>& f) {
        const std::size_t before = records().size();
        try {
            f();
        } catch (const ProgramExit&) {
            return records().substr(before);
        }
        ADD_FAILURE() << "the run did not stop";
        return {};
    }
    const std::string* macro(const std::string& name) const { return stringMacroValue(run.userMacros, name); }

    std::unique_ptr<Machine> machine = openHeadlessMachine("", false);
    GenRun run{*machine};
    std::string dir;
};

}  // namespace vantor::testing
