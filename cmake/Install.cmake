# Per-user install. `cmake --install <build> [--prefix <folder>]` puts the
# client's run directory together: varnel, update, the skins in "皮肤资源",
# and varnel-rank and the updater's key file when the tree has them. The
# updater replaces these files in place (it installs into the client's run
# directory), so the default prefix is a folder the user can write:
# $XDG_DATA_HOME/varnel, that is ~/.local/share/varnel. scripts/install adds
# the desktop entry, icons and AppStream file (packaging/).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  if(DEFINED ENV{XDG_DATA_HOME} AND "$ENV{XDG_DATA_HOME}" MATCHES "^/")
    set(default_prefix "$ENV{XDG_DATA_HOME}/varnel")
  elseif(DEFINED ENV{HOME})
    set(default_prefix "$ENV{HOME}/.local/share/varnel")
  endif()
  if(default_prefix)
    set(CMAKE_INSTALL_PREFIX "${default_prefix}" CACHE PATH "Install folder (the client's run directory)" FORCE)
  endif()
endif()

set(VARNEL_UPDATE_KEY "" CACHE FILEPATH
    "Public key installed beside the updater as update-key.pub (empty: the tree's own, if any)")

# What `cmake --install` needs built; scripts/install builds exactly this.
add_custom_target(install_set)

foreach(program varnel update varnel-rank)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
    add_dependencies(install_set ${program})
  endif()
endforeach()

if(TARGET varnel)
  install(FILES ${VARNEL_SKIN_FILES} DESTINATION "皮肤资源")
endif()

# The key may be named at configure time, sit beside the built updater or be
# committed to the tree; it is looked for when installing, so a key made by
# the build is found too. Without one the updater runs without signatures.
if(TARGET update)
  install(CODE "
    foreach(key \"${VARNEL_UPDATE_KEY}\" \"$<TARGET_FILE_DIR:update>/update-key.pub\"
            \"${CMAKE_SOURCE_DIR}/update-key.pub\" \"${CMAKE_SOURCE_DIR}/update/update-key.pub\")
      if(NOT key STREQUAL \"\" AND EXISTS \"\${key}\" AND NOT IS_DIRECTORY \"\${key}\")
        file(INSTALL \"\${key}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\" RENAME update-key.pub)
        break()
      endif()
    endforeach()")
endif()
