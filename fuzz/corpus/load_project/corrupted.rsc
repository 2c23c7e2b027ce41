res.dsr

