# Copies a file of the program data through a temporary name beside its target, then renames it
# into place: the target is never half-written, and two builds at once do not write the same
# file.
#
#   cmake -DFROM=<file> -DTO=<file> -P CopyIntoPlace.cmake

string(RANDOM LENGTH 12 run)
get_filename_component(folder "${TO}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${FROM}" "${TO}.${run}-part")
file(RENAME "${TO}.${run}-part" "${TO}")
