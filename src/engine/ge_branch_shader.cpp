#include "engine/ge_branch_shader.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "engine/settings.h"

std::deque<uint32_t> shaderProgramStack;

namespace {

constexpr const char* VERTEX_SOURCE = "shader/phong_basic.vert";
constexpr const char* FRAGMENT_SOURCE = "shader/phong_basic.frag";

// The driver's information log folded onto one console line.
std::string oneLine(std::string log) {
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' ')) log.pop_back();
    for (char& c : log) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return log.empty() ? std::string("(no log)") : log;
}

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &log[0]);
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    glGetProgramInfoLog(program, length, nullptr, &log[0]);
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

// Compiles one shader from its source text; prints the log and returns false
// when it does not compile.
bool compile(GLuint shader, const char* text, const char* path) {
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    printf("Shader %s does not compile: %s\n", path, oneLine(shaderLog(shader)).c_str());
    return false;
}

// A context without the OpenGL 2.0 shader entry points leaves them null in
// GLEW; the branch then never calls them.
bool shadersSupported() {
    return glCreateShader != nullptr && glShaderSource != nullptr && glCompileShader != nullptr &&
           glGetShaderiv != nullptr && glGetShaderInfoLog != nullptr && glCreateProgram != nullptr &&
           glAttachShader != nullptr && glLinkProgram != nullptr && glGetProgramiv != nullptr &&
           glGetProgramInfoLog != nullptr && glGetUniformLocation != nullptr && glUseProgram != nullptr &&
           glUniform1i != nullptr && glDeleteShader != nullptr && glDeleteProgram != nullptr;
}

// The console line of a source that gave no text.
void reportUnreadSource(const char* path, OpenFailure failure) {
    if (failure == OpenFailure::NotRegular) {
        printf("Shader source %s is not a regular file\n", path);
    } else {
        printf("Shader source %s is missing, unreadable or empty\n", path);
    }
}

}  // namespace

char* readTextFile(const char* path, OpenFailure* why) {
    FILE* file = openRegularFile(path, why);
    if (file == nullptr) return nullptr;
    // Sized by its descriptor, which is known to be a regular file's.
    struct stat status;
    char* text = nullptr;
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0) {
        const size_t size = static_cast<size_t>(status.st_size);
        text = static_cast<char*>(malloc(size + 1));
        if (text != nullptr) {
            // Text mode may hand over fewer bytes than the size on systems
            // that fold line ends; the zero goes after what arrived.
            const size_t got = fread(text, 1, size, file);
            text[got] = '\0';
            if (got == 0) {
                free(text);
                text = nullptr;
            }
        }
    }
    fclose(file);
    return text;
}

GeBranchShader::GeBranchShader() : program(0), lightNumberLocation(-1) {
    buildShaderProgram();
    lightNumber = -1;
}

void GeBranchShader::buildShaderProgram() {
    if (!shadersSupported()) {
        printf("OpenGL shaders are not available; the custom shader draws with fixed-function shading\n");
        return;
    }
    const GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
    OpenFailure vertexFailure = OpenFailure::None;
    OpenFailure fragmentFailure = OpenFailure::None;
    char* vertexText = readTextFile(VERTEX_SOURCE, &vertexFailure);
    char* fragmentText = readTextFile(FRAGMENT_SOURCE, &fragmentFailure);
    // A null source would reach the driver as a null string (some crash on
    // it); a missing shader leaves the branch on fixed-function shading.
    if (vertexText == nullptr) reportUnreadSource(VERTEX_SOURCE, vertexFailure);
    if (fragmentText == nullptr) reportUnreadSource(FRAGMENT_SOURCE, fragmentFailure);
    bool built = vertexText != nullptr && fragmentText != nullptr;
    if (built) {
        const bool vertexCompiled = compile(vertex, vertexText, VERTEX_SOURCE);
        const bool fragmentCompiled = compile(fragment, fragmentText, FRAGMENT_SOURCE);
        built = vertexCompiled && fragmentCompiled;
    }
    free(vertexText);
    free(fragmentText);

    if (built) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            printf("Shader program does not link: %s\n", oneLine(programLog(program)).c_str());
            // An unlinked program must never become current.
            glDeleteProgram(program);
            program = 0;
            built = false;
        }
    }
    if (!built) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        lightNumberLocation = -1;
        return;
    }
    // The shaders stay attached for the life of the program.
    lightNumberLocation = glGetUniformLocation(program, "lightNumber");
}

void GeBranchShader::enter() {
    if (!(settings.flags & FLAG_CUSTOM_SHADER)) return;
    if (glUseProgram != nullptr) glUseProgram(program);
    shaderProgramStack.push_back(program);
    // Without a program there is no uniform to set (and OpenGL would report
    // setting one as an error).
    if (program != 0) glUniform1i(lightNumberLocation, lightNumber);
}

void GeBranchShader::leave() {
    if (!(settings.flags & FLAG_CUSTOM_SHADER)) return;
    if (!shaderProgramStack.empty()) shaderProgramStack.pop_back();
    const uint32_t previous = shaderProgramStack.empty() ? 0 : shaderProgramStack.back();
    if (glUseProgram != nullptr) glUseProgram(previous);
}
