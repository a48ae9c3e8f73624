# The service's public key and the application's private key are build settings.
# When they are not given, a development pair is generated for each side into the
# build tree, and the local service is built with the matching halves.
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

if(PELLORA_SERVER_PUBLIC_KEY)
  set(PELLORA_SERVER_PUBLIC_KEY_FILE ${PELLORA_SERVER_PUBLIC_KEY})
  set(PELLORA_SERVER_PRIVATE_KEY_FILE "")
else()
  _pellora_gen_pair(server)
  set(PELLORA_SERVER_PUBLIC_KEY_FILE ${_keydir}/server_public.pem)
  set(PELLORA_SERVER_PRIVATE_KEY_FILE ${_keydir}/server_private.pem)
endif()

if(PELLORA_APP_PRIVATE_KEY)
  set(PELLORA_APP_PRIVATE_KEY_FILE ${PELLORA_APP_PRIVATE_KEY})
  set(PELLORA_APP_PUBLIC_KEY_FILE "")
else()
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
