# Run by `cmake --install` before anything is copied. The prefix becomes the application folder,
# which the program knows as its own only while it holds exactly what its manifest lists; so the
# prefix is a folder of its own, named for the application, and new, empty, an install of ours
# no newer than this one, or one of ours cut short (its manifest names no version yet). Anything
# else (~/.local, /usr/local, present or not) is refused. What an install cut short left beside
# the files goes; the older install's own files are dealt with once the new ones are in place
# (cmake/PlaceAppFolder.cmake), from `previous_files`.
cmake_policy(VERSION 3.25)
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(help "install it into a folder of its own: cmake --install <build> --prefix ~/Applications/tallomar")
# What the folder holds as the install finds it: the version its manifest names (none when it
# is new, empty or an install cut short) and the files it lists.
set(previous_manifest FALSE)
set(previous_version "")
set(previous_files "")

function(refuse_unless_named_tallomar path)
  cmake_path(SET path NORMALIZE "${path}")
  string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
  cmake_path(GET path FILENAME name)
  if(NOT name STREQUAL "tallomar")
    message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX} is not a folder named tallomar; ${help}")
  endif()
endfunction()

# Each file is written beside its place under this name before it is renamed over it.
function(staging_path path out)
  get_filename_component(parent "${path}" DIRECTORY)
  get_filename_component(name "${path}" NAME)
  set(${out} "${parent}/.${name}.installing" PARENT_SCOPE)
endfunction()

# Whether `path` (relative to the folder) is a plain path inside it whose parent is reached
# through no link: only such a file is ever removed.
function(inside_folder path out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT path MATCHES "^[^/]+(/[^/]+)*$" OR path MATCHES "(^|/)\\.\\.?(/|$)")
    return()
  endif()
  get_filename_component(parent "${folder}/${path}" DIRECTORY)
  if(NOT IS_DIRECTORY "${parent}")
    return()
  endif()
  file(REAL_PATH "${parent}" real_parent)
  if(real_parent STREQUAL parent)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

refuse_unless_named_tallomar("${CMAKE_INSTALL_PREFIX}")
if(IS_DIRECTORY "${folder}")
  file(REAL_PATH "${folder}" folder)
  # A link named tallomar to another folder puts the program there.
  refuse_unless_named_tallomar("${folder}")
elseif(EXISTS "${folder}" OR IS_SYMLINK "${folder}")
  message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX} is not a folder; ${help}")
endif()

file(GLOB present LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
# A first install cut before it could mark the folder leaves no more than the mark's own draft.
staging_path("${folder}/manifest.json" manifest_draft)
if(present STREQUAL manifest_draft AND (IS_SYMLINK "${manifest_draft}" OR NOT IS_DIRECTORY "${manifest_draft}"))
  file(REMOVE "${manifest_draft}")
  set(present "")
endif()

if(present)
  set(text "")
  if(EXISTS "${folder}/manifest.json" AND NOT IS_SYMLINK "${folder}/manifest.json")
    file(READ "${folder}/manifest.json" text)
  endif()
  string(JSON application ERROR_VARIABLE no_application GET "${text}" application)
  string(JSON listed ERROR_VARIABLE no_files LENGTH "${text}" files)
  if(no_application OR no_files OR NOT application STREQUAL "tallomar")
    message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX} already holds files that are not an install of tallomar. "
                        "tallomar is one self-contained folder; ${help}")
  endif()
  set(previous_manifest TRUE)

  string(JSON installed_version ERROR_VARIABLE no_version GET "${text}" version)
  if(NOT no_version)
    set(previous_version "${installed_version}")
  endif()
  if(previous_version VERSION_GREATER application_version)
    message(FATAL_ERROR "${CMAKE_INSTALL_PREFIX} holds tallomar ${previous_version}, newer than this build's "
                        "${application_version}; nothing was installed")
  endif()

  if(listed GREATER 0)
    math(EXPR last "${listed} - 1")
    foreach(index RANGE ${last})
      string(JSON path ERROR_VARIABLE not_text GET "${text}" files ${index})
      if(NOT not_text)
        list(APPEND previous_files "${path}")
      endif()
    endforeach()
  endif()

  # What an install cut short wrote beside the files it had not yet put in place.
  foreach(path IN LISTS application_files previous_files ITEMS manifest.json)
    inside_folder("${path}" plain)
    staging_path("${folder}/${path}" draft)
    if(plain AND (IS_SYMLINK "${draft}" OR (EXISTS "${draft}" AND NOT IS_DIRECTORY "${draft}")))
      message(STATUS "Removing (left by an install cut short): ${draft}")
      file(REMOVE "${draft}")
    endif()
  endforeach()
endif()
