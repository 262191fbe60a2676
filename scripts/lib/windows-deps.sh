# Sourced by scripts/build-windows. Cross-builds the static libraries the Windows executable
# links (OpenSSL, libcurl) and the test framework (GoogleTest) with mingw-w64, once, into
# "$DEPS_DIR/prefix". Debian ships no mingw build of OpenSSL or libcurl: their Debian source
# packages are fetched with a private APT configuration (the machine's own Debian mirrors as
# deb-src lines; /etc/apt is only read). A finished prefix is also copied to "$DEPS_CACHE"
# (outside the clone), so another clone or CI run on the same machine reuses it.
#
#   windows_deps_ready   true when "$DEPS_DIR/prefix" is complete (or was restored from the cache)
#   windows_deps_build   fetches and builds what is missing

WINDOWS_HOST=x86_64-w64-mingw32
# Bump when the recipe below changes, so a cached prefix of an older recipe is not reused.
WINDOWS_DEPS_RECIPE=2

windows_deps_key() {
  echo "recipe$WINDOWS_DEPS_RECIPE-$($WINDOWS_HOST-gcc-posix -dumpfullversion)"
}

# Runs a command with its output in the log file LOG; on failure shows the log's end.
windows_deps_quietly() {  # LOG COMMAND...
  local log=$1
  shift
  "$@" >>"$log" 2>&1 || { echo "build-windows: failed: $*" >&2; tail -n 30 "$log" >&2; return 1; }
}

windows_deps_ready() {
  local key
  key=$(windows_deps_key)
  [[ -f $DEPS_DIR/prefix/.complete && $(cat "$DEPS_DIR/prefix/.complete") == "$key" ]] && return 0
  if [[ -n ${DEPS_CACHE:-} && -f $DEPS_CACHE/$key/.complete ]]; then
    rm -rf "$DEPS_DIR/prefix"
    mkdir -p "$DEPS_DIR"
    cp -a "$DEPS_CACHE/$key" "$DEPS_DIR/prefix"
    echo "build-windows: libraries restored from $DEPS_CACHE/$key"
    return 0
  fi
  return 1
}

# deb-src lines for the Debian mirrors the machine already uses (one-line and deb822 forms).
windows_deps_sources() {
  {
    grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true
    for f in /etc/apt/sources.list.d/*.sources; do
      [[ -f $f ]] || continue
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && uris != "")
            { n = split(uris, u, " "); m = split(suites, s, " ");
              for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb-src " u[i] " " s[j] " " comps }
          types = uris = suites = comps = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
        /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
        /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
        /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
        END { flush() }
      ' "$f"
    done
  } | grep -E '/debian(-security)?/?[[:space:]]' | sort -u
}

windows_deps_fetch() {  # PACKAGE...
  local apt=$DEPS_DIR/apt
  mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/sources.list.d" "$apt/preferences.d"
  windows_deps_sources >"$apt/sources.list"
  [[ -s $apt/sources.list ]] || { echo "build-windows: no Debian mirror found in /etc/apt" >&2; return 1; }
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
    -o "Dir::Etc::Preferences=$apt/preferences" -o "Dir::Etc::PreferencesParts=$apt/preferences.d"
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
    -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root" -qq)
  apt-get "${opts[@]}" update
  # Newest version first; a mirror that lists a version it no longer holds (a security
  # update replaced) makes the next one be tried.
  local package version
  for package in "$@"; do
    local fetched=
    while IFS= read -r version; do
      if (cd "$DEPS_DIR/src" && apt-get "${opts[@]}" source "$package=$version" >/dev/null 2>&1); then
        fetched=$version
        break
      fi
    done < <(apt-cache "${opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -u |
      sort -r -V)
    [[ -n $fetched ]] || { echo "build-windows: cannot fetch the source of $package" >&2; return 1; }
    echo "build-windows: $package $fetched"
  done
}

windows_deps_openssl() {
  local src
  src=$(find "$DEPS_DIR/src" -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
  (
    cd "$src"
    # What a TLS 1.2/1.3 client with RSA or EC keys and X.509 chains needs; the rest (old
    # ciphers and digests, DTLS, CMS, time stamps, certificate management, SRP...) is left out
    # to keep the build short.
    windows_deps_quietly "$DEPS_DIR/openssl.log" ./Configure mingw64 no-shared no-tests no-engine no-dso no-legacy \
      no-ssl3 no-dtls no-srp no-psk no-srtp no-sctp no-nextprotoneg no-comp no-ct no-cms no-ts no-cmp \
      no-idea no-seed no-camellia no-aria no-sm2 no-sm3 no-sm4 no-whirlpool no-rc2 no-rc4 no-rc5 no-md4 \
      no-mdc2 no-rmd160 no-bf no-cast no-des no-dsa no-ec2m no-siv no-ocb no-scrypt no-blake2 no-gost \
      --cross-compile-prefix=$WINDOWS_HOST- --prefix="$DEPS_DIR/prefix" --libdir=lib \
      --openssldir=C:/ProgramData/qel-containers/ssl -O2
    windows_deps_quietly "$DEPS_DIR/openssl.log" make -j"$(nproc)" build_libs
    windows_deps_quietly "$DEPS_DIR/openssl.log" make install_dev
  )
}

windows_deps_curl() {
  local src
  src=$(find "$DEPS_DIR/src" -maxdepth 1 -type d -name 'curl-*' | head -n 1)
  windows_deps_quietly "$DEPS_DIR/curl.log" cmake -S "$src" -B "$DEPS_DIR/curl-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQC_WINDOWS_PREFIX="$DEPS_DIR/prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS_DIR/prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_OPENSSL=ON -DOPENSSL_ROOT_DIR="$DEPS_DIR/prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DCURL_USE_SCHANNEL=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
    -DCMAKE_C_FLAGS_RELEASE=-O2 -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_CRYPTO_AUTH=ON \
    -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_AWS=ON -DCURL_DISABLE_GETOPTIONS=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_SHUFFLE_DNS=ON
  windows_deps_quietly "$DEPS_DIR/curl.log" cmake --build "$DEPS_DIR/curl-build"
  windows_deps_quietly "$DEPS_DIR/curl.log" cmake --install "$DEPS_DIR/curl-build"
}

# GoogleTest from Debian's own source package on the machine (googletest, /usr/src/googletest).
windows_deps_gtest() {
  windows_deps_quietly "$DEPS_DIR/gtest.log" cmake -S /usr/src/googletest -B "$DEPS_DIR/gtest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DQC_WINDOWS_PREFIX="$DEPS_DIR/prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS_DIR/prefix" -Dgtest_disable_pthreads=OFF
  windows_deps_quietly "$DEPS_DIR/gtest.log" cmake --build "$DEPS_DIR/gtest-build"
  windows_deps_quietly "$DEPS_DIR/gtest.log" cmake --install "$DEPS_DIR/gtest-build"
}

# Runs a phase and reports its wall time and the CPU time of its processes.
windows_deps_timed() {  # NAME COMMAND...
  local name=$1 TIMEFORMAT
  shift
  TIMEFORMAT="build-windows: $name took %R s wall, %U s user + %S s sys CPU"
  time "$@"
}

# Each library is built when its archive is missing, so an interrupted build resumes.
windows_deps_build() {
  local key started=$SECONDS lib=$DEPS_DIR/prefix/lib
  key=$(windows_deps_key)
  mkdir -p "$DEPS_DIR/src" "$lib"
  if [[ ! -f $lib/libssl.a || ! -f $lib/libcurl.a ]] && ! compgen -G "$DEPS_DIR/src/curl-*/" >/dev/null; then
    echo "build-windows: fetching the OpenSSL and curl source packages"
    windows_deps_timed fetch windows_deps_fetch openssl curl
  fi
  if [[ ! -f $lib/libssl.a ]]; then
    echo "build-windows: cross-building OpenSSL (static)"
    windows_deps_timed OpenSSL windows_deps_openssl
  fi
  if [[ ! -f $lib/libcurl.a ]]; then
    echo "build-windows: cross-building libcurl (static, HTTP only, OpenSSL)"
    windows_deps_timed libcurl windows_deps_curl
  fi
  if [[ ! -f $lib/libgtest.a ]]; then
    echo "build-windows: cross-building GoogleTest"
    windows_deps_timed GoogleTest windows_deps_gtest
  fi
  echo "$key" >"$DEPS_DIR/prefix/.complete"
  if [[ -n ${DEPS_CACHE:-} ]]; then
    mkdir -p "$DEPS_CACHE"
    rm -rf "$DEPS_CACHE/$key.tmp"
    cp -a "$DEPS_DIR/prefix" "$DEPS_CACHE/$key.tmp" && rm -rf "$DEPS_CACHE/$key" && mv "$DEPS_CACHE/$key.tmp" "$DEPS_CACHE/$key"
  fi
  rm -rf "$DEPS_DIR/src" "$DEPS_DIR/curl-build" "$DEPS_DIR/gtest-build" "$DEPS_DIR/apt"
  echo "build-windows: libraries built in $((SECONDS - started)) s"
}
