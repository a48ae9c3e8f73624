# The service's public key and the application's private key are build settings.
# When they are not given, a development pair is generated for each side into the
# build tree, and the local service is built with the matching halves. With keys of
# its own a build may be given the local service's halves as well
# (PELLORA_LOCAL_SERVER_PRIVATE_KEY, PELLORA_LOCAL_APP_PUBLIC_KEY); without them the
# local service must be handed its keys when it starts.
# No private key is ever kept in the source tree.
set(_keydir ${CMAKE_BINARY_DIR}/devkeys)
file(MAKE_DIRECTORY ${_keydir})

find_program(OPENSSL_EXECUTABLE openssl REQUIRED)

function(_pellora_gen_pair prefix)
  if(NOT EXISTS ${_keydir}/${prefix}_private.pem)
    execute_process(
      COMMAND ${OPENSSL_EXECUTABLE} genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024
              -out ${_keydir}/${prefix}_private.pem
      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "could not generate the ${prefix} development key")
    endif()
    execute_process(
      COMMAND ${OPENSSL_EXECUTABLE} pkey -in ${_keydir}/${prefix}_private.pem -pubout
              -out ${_keydir}/${prefix}_public.pem
      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "could not derive the ${prefix} development public key")
    endif()
  endif()
endfunction()

# The public key of the PEM file `file` (a `kind` key: private or public), in the one
# form openssl writes it, so that two files can be compared.
function(_pellora_public_pem var file kind)
  if(kind STREQUAL "public")
    set(_in -pubin)
  endif()
  execute_process(COMMAND ${OPENSSL_EXECUTABLE} pkey ${_in} -in ${file} -pubout
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _pub ERROR_QUIET)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${file} is not a ${kind} key in PEM form")
  endif()
  set(${var} "${_pub}" PARENT_SCOPE)
endfunction()

# A half given for the local service must belong with the build's key, or every request
# of a local run would fail to open.
function(_pellora_check_half given_var half_var public_file private_file)
  foreach(_f ${public_file} ${private_file})
    if(NOT EXISTS ${_f})
      message(FATAL_ERROR "${_f} does not exist")
    endif()
  endforeach()
  _pellora_public_pem(_given ${public_file} public)
  _pellora_public_pem(_derived ${private_file} private)
  if(NOT _given STREQUAL _derived)
    message(FATAL_ERROR "${half_var} is not the other half of ${given_var}")
  endif()
endfunction()

if(PELLORA_SERVER_PUBLIC_KEY)
  set(PELLORA_SERVER_PUBLIC_KEY_FILE ${PELLORA_SERVER_PUBLIC_KEY})
  set(PELLORA_SERVER_PRIVATE_KEY_FILE "${PELLORA_LOCAL_SERVER_PRIVATE_KEY}")
  if(PELLORA_LOCAL_SERVER_PRIVATE_KEY)
    _pellora_check_half(PELLORA_SERVER_PUBLIC_KEY PELLORA_LOCAL_SERVER_PRIVATE_KEY
                        ${PELLORA_SERVER_PUBLIC_KEY} ${PELLORA_LOCAL_SERVER_PRIVATE_KEY})
  endif()
else()
  if(PELLORA_LOCAL_SERVER_PRIVATE_KEY)
    message(FATAL_ERROR "PELLORA_LOCAL_SERVER_PRIVATE_KEY is the local service's half of "
                        "PELLORA_SERVER_PUBLIC_KEY: give it with that key, or neither")
  endif()
  _pellora_gen_pair(server)
  set(PELLORA_SERVER_PUBLIC_KEY_FILE ${_keydir}/server_public.pem)
  set(PELLORA_SERVER_PRIVATE_KEY_FILE ${_keydir}/server_private.pem)
endif()

if(PELLORA_APP_PRIVATE_KEY)
  set(PELLORA_APP_PRIVATE_KEY_FILE ${PELLORA_APP_PRIVATE_KEY})
  set(PELLORA_APP_PUBLIC_KEY_FILE "${PELLORA_LOCAL_APP_PUBLIC_KEY}")
  if(PELLORA_LOCAL_APP_PUBLIC_KEY)
    _pellora_check_half(PELLORA_APP_PRIVATE_KEY PELLORA_LOCAL_APP_PUBLIC_KEY
                        ${PELLORA_LOCAL_APP_PUBLIC_KEY} ${PELLORA_APP_PRIVATE_KEY})
  endif()
else()
  if(PELLORA_LOCAL_APP_PUBLIC_KEY)
    message(FATAL_ERROR "PELLORA_LOCAL_APP_PUBLIC_KEY is the local service's half of "
                        "PELLORA_APP_PRIVATE_KEY: give it with that key, or neither")
  endif()
  _pellora_gen_pair(app)
  set(PELLORA_APP_PRIVATE_KEY_FILE ${_keydir}/app_private.pem)
  set(PELLORA_APP_PUBLIC_KEY_FILE ${_keydir}/app_public.pem)
endif()

function(_pellora_read_pem var file)
  if(file AND EXISTS ${file})
    file(READ ${file} _pem)
    string(STRIP "${_pem}" _pem)
  else()
    set(_pem "")
  endif()
  set(${var} "${_pem}" PARENT_SCOPE)
endfunction()

_pellora_read_pem(PELLORA_SERVER_PUBLIC_KEY_PEM "${PELLORA_SERVER_PUBLIC_KEY_FILE}")
_pellora_read_pem(PELLORA_APP_PRIVATE_KEY_PEM "${PELLORA_APP_PRIVATE_KEY_FILE}")
_pellora_read_pem(PELLORA_SERVER_PRIVATE_KEY_PEM "${PELLORA_SERVER_PRIVATE_KEY_FILE}")
_pellora_read_pem(PELLORA_APP_PUBLIC_KEY_PEM "${PELLORA_APP_PUBLIC_KEY_FILE}")
