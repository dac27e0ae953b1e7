# The promotion feed's server for the end-to-end scripts, sourced: serve_feed WWW SECONDS starts
# a web server on 127.0.0.1 (the port chosen by the system) over the folder WWW for at most
# SECONDS, and writes WWW/PromoApps/FullScreenAds.xml, the banner feed naming the four pictures
# pics/p0.jpg, pics/l0.jpg, pics/p1.jpg and pics/l1.jpg that the caller puts in WWW/pics. Sets
# server_pid (for the caller's clean-up) and base (the server's address, no trailing slash);
# returns 1 when the server does not listen within 5 s.
serve_feed() {
    local www=$1 seconds=$2 port=
    mkdir -p "$www/PromoApps" "$www/pics"
    timeout "$seconds" python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$www" \
        > "$www/../server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
        port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$www/../server.log" | head -n 1)
        [ -n "$port" ] && break
        sleep 0.05
    done
    [ -n "$port" ] || return 1
    base="http://127.0.0.1:$port"
    cat > "$www/PromoApps/FullScreenAds.xml" <<FEED
<ads>
<portrait id="0">$base/pics/p0.jpg</portrait><landscape>$base/pics/l0.jpg</landscape>
<link>https://example.org/a</link><showAd>1</showAd>
<portrait id="1">$base/pics/p1.jpg</portrait><landscape>$base/pics/l1.jpg</landscape>
<link>https://example.org/b</link><showAd>0</showAd>
</ads>
FEED
}
