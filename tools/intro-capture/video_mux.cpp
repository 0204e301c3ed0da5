/*
 * Finds ffmpeg by walking PATH and runs it as a child process, waiting until it ends. Arguments go
 * to it as a vector without a shell, so spaces or quotes in file names need no escaping.
 */
#include "video_mux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr char FFMPEG[] = "ffmpeg";

}  // namespace

bool ffmpeg_available()
{
    const char* path = std::getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets an empty last entry count: "/usr/bin:" gives "/usr/bin", then an empty
    // directory, which makes the candidate plain "ffmpeg" in the current directory.
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        const std::filesystem::path candidate =
            std::filesystem::path(directories.substr(start, end - start)) / FFMPEG;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool mux_video(const std::string& frame_pattern, int frame_rate, const std::string& wav_path,
               const std::string& video_path)
{
    // The container's usual codecs; 4:2:0 colour so that every player shows the video.
    const std::vector<std::string> arguments = {
        FFMPEG,
        "-nostdin",
        "-y",
        "-loglevel",
        "error",
        "-framerate",
        std::to_string(frame_rate),
        "-i",
        frame_pattern,
        "-i",
        wav_path,
        "-pix_fmt",
        "yuv420p",
        video_path,
    };
    std::vector<char*> argv;
    // These pointers borrow from arguments, which must stay unchanged until execvp has run.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        execvp(FFMPEG, argv.data());
        // Reached only if execvp fails. _exit skips the parent's exit handlers and copied stdio
        // buffers; 127 makes mux_video return false.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
