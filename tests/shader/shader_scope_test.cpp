// The shader scope's bookkeeping: which program is current inside and after
// it, the program stack, the uniform, and what happens when the program cannot
// be built.

#include <sys/stat.h>   // mkfifo

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "fifo_watchdog.h"
#include "shader_fixture.h"

namespace {

// Remembers which program was current when it was drawn.
class ProgramProbe : public GeNode {
public:
    // Appends the program current at the moment the branch draws this node, one entry per render
    // call, so comparing with a one-element vector also checks that the node was drawn exactly
    // once.
    void render() override {
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        seen.push_back(program);
    }
    std::vector<GLint> seen;
};

// Reads the uniform back from the branch's program itself, so the result is what the shader holds
// and not what the field says. The starting value is one no test sets, so a read that writes
// nothing cannot pass for a real pass number.
GLint uniformValue(const GeBranchShader& branch) {
    GLint value = 12345;
    glGetUniformiv(branch.program, branch.lightNumberLocation, &value);
    return value;
}

}  // namespace

// A freshly built branch prints nothing and links. It finds the uniform, starts with lightNumber
// -1 and visible 1, and has no children yet.
TEST_F(ShaderTest, GameSourcesBuildAProgramWithTheLightNumberUniform) {
    std::string console;
    auto branch = buildBranch(&console);
    EXPECT_EQ(console, "");
    ASSERT_NE(branch->program, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(branch->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_NE(branch->lightNumberLocation, -1) << "the shader must use \"lightNumber\"";
    EXPECT_EQ(branch->lightNumber, -1);
    EXPECT_EQ(branch->visible, 1);
    EXPECT_TRUE(branch->empty());
    releaseBranch(*branch);
}

// render wraps the children in the scope: both probes see the branch's program, and afterwards
// program 0 is current again and nothing is left stacked.
TEST_F(ShaderTest, RenderDrawsTheChildrenWithTheProgramAndRestoresNone) {
    std::string console;
    auto branch = buildBranch(&console);
    ASSERT_NE(branch->program, 0u);
    ProgramProbe first, second;
    branch->push_back(&first);
    branch->push_back(&second);
    branch->render();
    EXPECT_EQ(first.seen, std::vector<GLint>{static_cast<GLint>(branch->program)});
    EXPECT_EQ(second.seen, std::vector<GLint>{static_cast<GLint>(branch->program)});
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_TRUE(shaderProgramStack.empty());
    releaseBranch(*branch);
}

TEST_F(ShaderTest, WithTheFlagClearEnterAndLeaveTouchNothing) {
    std::string console;
    auto branch = buildBranch(&console);
    auto other = buildBranch(&console);
    ASSERT_NE(other->program, 0u);
    // With FLAG_CUSTOM_SHADER cleared, enter and leave must neither switch the program nor push or
    // pop, even when both the current program and the stack hold values set elsewhere.
    settings.flags &= ~FLAG_CUSTOM_SHADER;
    // Whatever another scope left current and stacked stays so.
    glUseProgram(other->program);
    // A two-entry stack whose top is the other branch's program; it is compared entry for entry
    // after enter and after leave.
    shaderProgramStack = {7u, other->program};
    const std::deque<uint32_t> before = shaderProgramStack;
    branch->enter();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(other->program));
    EXPECT_EQ(shaderProgramStack, before);
    branch->leave();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(other->program));
    EXPECT_EQ(shaderProgramStack, before);

    // Drawn like a plain branch.
    glUseProgram(0);
    shaderProgramStack.clear();
    ProgramProbe probe;
    branch->push_back(&probe);
    branch->render();
    EXPECT_EQ(probe.seen, std::vector<GLint>{0});
    EXPECT_TRUE(shaderProgramStack.empty());
    releaseBranch(*branch);
    releaseBranch(*other);
}

// enter pushes the program and makes it current; leave pops it and, with nothing below, makes 0
// current.
TEST_F(ShaderTest, EnterThenLeaveLeavesNoProgramAndAnEmptyStack) {
    std::string console;
    auto branch = buildBranch(&console);
    ASSERT_NE(branch->program, 0u);
    branch->enter();
    EXPECT_EQ(currentProgram(), static_cast<GLint>(branch->program));
    EXPECT_EQ(shaderProgramStack, std::deque<uint32_t>{branch->program});
    branch->leave();
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_TRUE(shaderProgramStack.empty());
    releaseBranch(*branch);
}

// The branch's program is current but nothing is stacked; leave must still end with program 0 and
// an empty stack.
TEST_F(ShaderTest, LeaveOnAnEmptyStackMakesNoProgramCurrent) {
    std::string console;
    auto branch = buildBranch(&console);
    ASSERT_NE(branch->program, 0u);
    glUseProgram(branch->program);
    branch->leave();
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_TRUE(shaderProgramStack.empty());
    releaseBranch(*branch);
}

TEST_F(ShaderTest, NestedScopesRestoreTheOuterProgramThenNone) {
    std::string console;
    auto outer = buildBranch(&console);
    auto inner = buildBranch(&console);
    ASSERT_NE(outer->program, 0u);
    ASSERT_NE(inner->program, 0u);
    ASSERT_NE(outer->program, inner->program);
    ProgramProbe before, within, after;
    outer->push_back(&before);
    // The inner branch sits between two probes of the outer one, so the test sees the program
    // before, inside and after the inner scope. The probe drawn after it must see the outer
    // program, which leave restores from the stack.
    outer->push_back(inner.get());
    outer->push_back(&after);
    inner->push_back(&within);
    outer->render();
    EXPECT_EQ(before.seen, std::vector<GLint>{static_cast<GLint>(outer->program)});
    EXPECT_EQ(within.seen, std::vector<GLint>{static_cast<GLint>(inner->program)});
    EXPECT_EQ(after.seen, std::vector<GLint>{static_cast<GLint>(outer->program)});
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_TRUE(shaderProgramStack.empty());
    releaseBranch(*outer);
    releaseBranch(*inner);
}

TEST_F(ShaderTest, EveryEnterHandsTheCurrentLightNumberToTheShader) {
    std::string console;
    auto branch = buildBranch(&console);
    ASSERT_NE(branch->program, 0u);
    ASSERT_NE(branch->lightNumberLocation, -1);
    // The ambient pass, the additive pass of GL_LIGHT2, the transparent pass.
    for (int32_t pass : {-2, 2, -1}) {
        branch->lightNumber = pass;
        branch->enter();
        EXPECT_EQ(uniformValue(*branch), pass);
        branch->leave();
        // Changing the field alone does not reach the shader before the next enter.
        branch->lightNumber = 5;
        EXPECT_EQ(uniformValue(*branch), pass);
    }
    releaseBranch(*branch);
}

// readTextFile returns the whole text of a regular file, reached directly or through a symlink, in
// a buffer the caller frees with free. Otherwise it returns null and reports why through an
// optional out-parameter.
TEST(ReadTextFile, GivesTheWholeTextOrNull) {
    char pattern[] = "/tmp/kuvo-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    // Mixed \n and \r\n and no final newline, so a match shows the bytes come back untranslated
    // and nothing is added at the end.
    const std::string text = "line one\nline two\r\nno newline at the end";
    std::ofstream((dir / "text").string(), std::ios::binary) << text;
    std::ofstream((dir / "empty").string(), std::ios::binary);
    std::filesystem::create_symlink(dir / "text", dir / "link");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A symlink to /dev/zero, a character device with no end, must be refused as not a regular
    // file rather than read.
    std::filesystem::create_symlink("/dev/zero", dir / "device");

    for (const char* name : {"text", "link"}) {
        SCOPED_TRACE(name);
        OpenFailure why = OpenFailure::Other;
        char* whole = readTextFile((dir / name).c_str(), &why);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(std::string(whole), text);
        EXPECT_EQ(why, OpenFailure::None);
        free(whole);
    }
    const struct {
        std::filesystem::path path;
        OpenFailure why;
    } nothing[] = {
        {dir / "empty", OpenFailure::None},
        {dir / "missing", OpenFailure::Missing},
        {dir, OpenFailure::NotRegular},
        {dir / "fifo", OpenFailure::NotRegular},
        {dir / "device", OpenFailure::NotRegular},
    };
    // An empty file also gives null, but with reason None; a directory, a FIFO and a device all
    // give NotRegular.
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.path);
        // If readTextFile opens the FIFO for reading and blocks, the watchdog becomes its writer
        // after its limit, so the case fails on fed() instead of hanging.
        FifoWatchdog watchdog({(dir / "fifo").string()});
        OpenFailure why = OpenFailure::Other;
        EXPECT_EQ(readTextFile(c.path.c_str(), &why), nullptr);
        EXPECT_EQ(int(why), int(c.why));
        EXPECT_FALSE(watchdog.fed()) << "it waited for a writer";
        // The same call without a reason pointer must also return null.
        EXPECT_EQ(readTextFile(c.path.c_str()), nullptr);
    }
    std::filesystem::remove_all(dir);
}

// Sources that cannot make a program: the branch says so on one line and
// draws with fixed-function shading, exactly as if there were no shader.
// Something else than a file in a source's place.
enum class StandIn { None, Fifo, Directory, Device };

// One case: which source to spoil, its new text or null to remove it, the two substrings the
// single console line must contain, and what, if anything, takes the removed file's place.
struct BrokenSource {
    const char* name;
    const char* path;          // the file to change
    const char* text;          // its new text; null removes the file
    const char* mentions[2];   // the console line names these
    StandIn standIn = StandIn::None;   // put in the removed file's place
};

// Named in test listings by its case name rather than by its bytes.
void PrintTo(const BrokenSource& source, std::ostream* out) { *out << source.name; }

// Runs after the file is removed; None leaves the path missing. The ASSERT inside returns only
// from this helper, so the test goes on after a failed mkfifo.
void putInPlace(const char* path, StandIn standIn) {
    switch (standIn) {
        case StandIn::None: break;
        case StandIn::Fifo: ASSERT_EQ(mkfifo(path, 0600), 0); break;
        case StandIn::Directory: std::filesystem::create_directory(path); break;
        case StandIn::Device: std::filesystem::create_symlink("/dev/zero", path); break;
    }
}

class BrokenShaderTest : public ShaderTest, public ::testing::WithParamInterface<BrokenSource> {};

TEST_P(BrokenShaderTest, PrintsOneLineAndDrawsWithFixedFunction) {
    const BrokenSource& source = GetParam();
    // A null text removes the file and then puts the case's StandIn at its path; otherwise the
    // file is overwritten with the new text.
    if (source.text == nullptr) {
        std::filesystem::remove(source.path);
        putInPlace(source.path, source.standIn);
    } else {
        writeFile(source.path, source.text);
    }
    std::string console;
    std::unique_ptr<GeBranchShader> branch;
    {
        // The watchdog is scoped to the build alone, so its destructor stops the thread before any
        // drawing starts.
        FifoWatchdog watchdog({VERT_PATH, FRAG_PATH});
        branch = buildBranch(&console);
        EXPECT_FALSE(watchdog.fed()) << "the build waited for a writer";
    }
    // Exactly one newline in all the build printed.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 1) << console;
    for (const char* word : source.mentions) {
        EXPECT_NE(console.find(word), std::string::npos) << "\"" << word << "\" not in: " << console;
    }
    EXPECT_EQ(branch->program, 0u);
    EXPECT_EQ(branch->lightNumberLocation, -1);

    // Fixed-function reference: a lit quad without any shader scope.
    setLight(0, {1, 0.5f, 0.25f}, {0, 0, 0, 1}, 0.0f);
    // Fixed-function reference at the centre pixel, with light 0 at the eye and no attenuation:
    // red is 0.1 ambient plus 0.8 diffuse times light red 1, about 0.9.
    glEnable(GL_LIGHT0);
    setGlobalAmbient({0.1f, 0.1f, 0.1f});
    setMaterial({1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0, 1}, 0.0f);
    drawQuad();
    const std::array<float, 4> reference = centrePixel();
    // Checks the reference is really lit, so a black result cannot match a black reference.
    EXPECT_GT(reference[0], 0.5f);

    glClear(GL_COLOR_BUFFER_BIT);
    ProgramProbe probe;
    branch->push_back(&probe);
    // A failed branch's enter leaves program 0 current, and a quad drawn between enter and leave
    // must match the reference.
    branch->enter();
    EXPECT_EQ(currentProgram(), 0);
    drawQuad();
    branch->leave();
    expectColor(centrePixel(), reference, "drawn in the failed scope");
    // render, too, draws its child with program 0 and leaves nothing stacked. The last check shows
    // that no call made in the failed scope left a GL error.
    branch->render();
    EXPECT_EQ(probe.seen, std::vector<GLint>{0});
    EXPECT_TRUE(shaderProgramStack.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The lambda names each instance after its case name.
INSTANTIATE_TEST_SUITE_P(
    Sources, BrokenShaderTest,
    ::testing::Values(
        BrokenSource{"VertexMissing", VERT_PATH, nullptr, {VERT_PATH, "missing"}},
        BrokenSource{"FragmentMissing", FRAG_PATH, nullptr, {FRAG_PATH, "missing"}},
        BrokenSource{"VertexEmpty", VERT_PATH, "", {VERT_PATH, "empty"}},
        BrokenSource{"FragmentEmpty", FRAG_PATH, "", {FRAG_PATH, "empty"}},
        BrokenSource{"VertexFifo", VERT_PATH, nullptr, {VERT_PATH, " is not a regular file"}, StandIn::Fifo},
        BrokenSource{"FragmentFifo", FRAG_PATH, nullptr, {FRAG_PATH, " is not a regular file"}, StandIn::Fifo},
        BrokenSource{"VertexDirectory", VERT_PATH, nullptr, {VERT_PATH, " is not a regular file"},
                     StandIn::Directory},
        BrokenSource{"FragmentDevice", FRAG_PATH, nullptr, {FRAG_PATH, " is not a regular file"},
                     StandIn::Device},
        BrokenSource{"FragmentDoesNotCompile", FRAG_PATH,
                     "#version 130\nvoid main() {\n    gl_FragColor = notDeclaredAnywhere;\n}\n",
                     {FRAG_PATH, "notDeclaredAnywhere"}},
        BrokenSource{"VertexDoesNotCompile", VERT_PATH, "#version 130\nvoid main() { gl_Position = 1 }\n",
                     {VERT_PATH, "compile"}},
        // Each stage compiles on its own; the fragment stage has no main.
        BrokenSource{"ProgramDoesNotLink", FRAG_PATH,
                     "#version 130\nvoid helper() {}\n", {"link", "main"}}),
    [](const ::testing::TestParamInfo<BrokenSource>& info) { return std::string(info.param.name); });
