// The local wallet page.
