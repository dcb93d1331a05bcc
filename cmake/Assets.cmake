# web assets: see below
