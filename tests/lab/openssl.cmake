# The scripted peer speaks TLS itself.
find_package(OpenSSL 3 REQUIRED)
target_link_libraries(tolvard_lab PUBLIC OpenSSL::SSL OpenSSL::Crypto)
