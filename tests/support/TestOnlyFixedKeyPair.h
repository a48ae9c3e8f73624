#pragma once
// TEST FIXTURE ONLY. A throw-away 1024-bit RSA pair made for the fixed envelope vectors
// of the tests; it protects nothing and is used by nothing outside tests/. The vectors
// below were produced with the openssl command-line tool, independently of our code.

namespace TestOnlyFixedKeyPair {

inline constexpr const char* kPublicKeyPem = R"PEM(-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQCwBTZOPhXtD4kpyzxvbTfVDqCb
RkvBsocYRdJEFw/Pq6qg8Xpkcpu0K3kLqWryb5MAZj75jm6VaxBX811TQXRvcBfC
WQyqUC4qPPxYSkPKy9+j73CUT/UedEJHIMoJfvDfjxe/1IsadDZRrmTboJu4xJWC
Zwp0gRc+Rc1o4ZPvMwIDAQAB
-----END PUBLIC KEY-----)PEM";

inline constexpr const char* kPrivateKeyPem = R"PEM(-----BEGIN PRIVATE KEY-----
MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBALAFNk4+Fe0PiSnL
PG9tN9UOoJtGS8GyhxhF0kQXD8+rqqDxemRym7QreQupavJvkwBmPvmObpVrEFfz
XVNBdG9wF8JZDKpQLio8/FhKQ8rL36PvcJRP9R50Qkcgygl+8N+PF7/Uixp0NlGu
ZNugm7jElYJnCnSBFz5FzWjhk+8zAgMBAAECgYEAnTr6qGeDFG/1OPUHNg1cex+G
zUy8rPg4/rCXwyTKhdm1H/C0QHezp/vRM16RXp/VstyiUi8tjqDFR5rm+VCVnNzE
MVg4KS7zNJgmVtva2/CzuttMjttOo4yMdaQOZ/1UXLInjI6VmI2ws5yAghJ9eFEo
LBMIsGPoa1J5LnOZPgkCQQDoLK6aNiU0zhjJg3P1ZU4NEvh7RFpf5QnqWiEPaoY8
A3jcsdPltcP/ZnqORqaCGOwTV5d5qVur9dwuVcBvqyFfAkEAwhVWXKuqyMR8yO4E
tneOcdzATvug4hod7T1UYU16cBg1WGM1DahxoP7e5Bo1Q3TBHCIoJxzau7g/FPWg
hsLerQJAWaLWjicVWjuvii08GaPQ7G9Ei6KqGZe9qkK9vMvto0Hb6aimHGt+jh4s
dr2ED3o7uoP4sTnXcJ5tMV5d+z7glQJAGE0vqR7dnZHsxgP3lxlVPrCTa9BaDrWS
dbguLpjS8eI2G8EgTXt/7ta69fjKHo4p9+nW+T7FrKefTnKLDRStaQJAbkFst1Z4
1gEDj5+Nax7weJ2ZcQVvMbR9Cq6MloGG6i4DxdmS/FtBAltUuX/V0BgcLrnBB/xN
ZNMejW7H2wc/0g==
-----END PRIVATE KEY-----)PEM";

// A message key with marks from the end of the alphabet.
inline constexpr const char* kMessageKey = "Ab3(x)!@#$%^&*Zz";

// `openssl pkeyutl -encrypt -pubin -inkey <public> -pkeyopt rsa_padding_mode:pkcs1` of
// kMessageKey, Base64 on one line.
inline constexpr const char* kSealedMessageKey =
    "CkK7DmMsz6JWyTRES9SSeWFmWoaHGQhDnUnm+ihh0kly9Dl2eD+lVLwv+tVfoVul6CrO31EiEzc7IQB3+sJlQyuD/nBUT0U+"
    "w1sGt+kz8BSWEYeZWlG+ip2TwvQSH3mkKaaGrqImU2lhVsQRXxgAk/LiTWo+ouizM6TyGOHfsa4=";

// `openssl enc -aes-128-ecb -K <hex of kMessageKey>` of each text, `openssl base64` with its
// line feeds turned into CR LF and no break after the last line.
struct AesVector {
  const char* plain;
  const char* sealed;
};
inline constexpr AesVector kAesVectors[] = {
    {"", "jgBAjXaq1yMjQQzje4gfQw=="},
    {R"({"code":1,"data":{"task_id":"42"}})",
     "th1iO2CW4nu6nz7wGm5078HbxgOv9SvyHG7ShrxwtPYZZouYftHPGQFU/dqsiT+W"},
    {R"({"version":1,"type":0,"id":"1700000000000","new":true,"hour":9})",
     "Lxc2XYn8MoLVc6myVjLWnNi1QlHrylryozbk0m76XrnXXNAicsAUnsDQF8iTSOoX\r\n4yOktdH3zTkCtaaWweGVNQ=="},
};

}  // namespace TestOnlyFixedKeyPair
